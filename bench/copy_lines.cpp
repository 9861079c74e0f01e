// The floor of any converter that handles its input line by line: reads in 256 KiB blocks, finds
// each line's LF with memchr and copies the line to a 256 KiB output buffer, and nothing else.
// The benchmark times it beside quillon and cat.
//   quillon_copy_lines INPUTFILE OUTPUTFILE

#include <fcntl.h>
#include <unistd.h>

#include <cstring>
#include <vector>

namespace {

constexpr std::size_t kBlock = 256 * 1024;

bool write_all(int fd, const char* data, std::size_t size) {
  while (size > 0) {
    const ssize_t count = write(fd, data, size);
    if (count <= 0) return false;
    data += count;
    size -= static_cast<std::size_t>(count);
  }
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 3) return 2;
  const int in = open(argv[1], O_RDONLY);
  const int out = open(argv[2], O_WRONLY | O_CREAT | O_TRUNC, 0666);
  if (in < 0 || out < 0) return 1;
  std::vector<char> input(2 * kBlock);
  std::vector<char> output(kBlock);
  std::size_t begin = 0;
  std::size_t end = 0;
  std::size_t used = 0;
  for (;;) {
    char* line = input.data() + begin;
    const char* newline = static_cast<const char*>(std::memchr(line, '\n', end - begin));
    if (newline == nullptr) {
      std::memmove(input.data(), line, end - begin);
      end -= begin;
      begin = 0;
      const ssize_t count = read(in, input.data() + end, input.size() - end);
      if (count < 0) return 1;
      if (count == 0 || end + static_cast<std::size_t>(count) == input.size()) {
        // The end, or a line longer than the buffer: hand out what is there as it is.
        end += static_cast<std::size_t>(count);
        if (!write_all(out, output.data(), used) || !write_all(out, input.data(), end)) return 1;
        used = 0;
        begin = end = 0;
        if (count == 0) break;
      } else {
        end += static_cast<std::size_t>(count);
      }
      continue;
    }
    const std::size_t length = static_cast<std::size_t>(newline - line) + 1;
    if (used + length > output.size()) {
      if (!write_all(out, output.data(), used)) return 1;
      used = 0;
    }
    std::memcpy(output.data() + used, line, length);
    used += length;
    begin += length;
  }
  return close(out) == 0 ? 0 : 1;
}
