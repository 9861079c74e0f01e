// The floor of any converter that handles its input line by line: reads in 256 KiB blocks, finds
// each line's LF with memchr and copies the line, alone, to a 256 KiB output buffer, and nothing
// else. Its output is its input; the benchmark checks that, and times it beside quillon and dd.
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

struct Output {
  int fd;
  std::vector<char> buffer = std::vector<char>(kBlock);
  std::size_t used = 0;

  bool put(const char* data, std::size_t size) {
    if (used + size > buffer.size()) {
      if (!write_all(fd, buffer.data(), used)) return false;
      used = 0;
      if (size > buffer.size()) return write_all(fd, data, size);
    }
    std::memcpy(buffer.data() + used, data, size);
    used += size;
    return true;
  }
};

}  // namespace

int main(int argc, char** argv) {
  if (argc != 3) return 2;
  const int in = open(argv[1], O_RDONLY);
  Output out{open(argv[2], O_WRONLY | O_CREAT | O_TRUNC, 0666)};
  if (in < 0 || out.fd < 0) return 1;
  std::vector<char> input(2 * kBlock);
  std::size_t begin = 0;
  std::size_t end = 0;
  for (;;) {
    // Every whole line in the buffer, one at a time.
    while (const void* newline = std::memchr(input.data() + begin, '\n', end - begin)) {
      const std::size_t length =
          static_cast<std::size_t>(static_cast<const char*>(newline) - (input.data() + begin)) + 1;
      if (!out.put(input.data() + begin, length)) return 1;
      begin += length;
    }
    // The start of the next line to the front, then more after it.
    std::memmove(input.data(), input.data() + begin, end - begin);
    end -= begin;
    begin = 0;
    if (end == input.size()) {
      // A line longer than the buffer: its first part goes out as it is.
      if (!out.put(input.data(), end)) return 1;
      end = 0;
    }
    const ssize_t count = read(in, input.data() + end, input.size() - end);
    if (count < 0) return 1;
    if (count == 0) break;
    end += static_cast<std::size_t>(count);
  }
  // The last line, which has no LF.
  if (!out.put(input.data(), end) || !write_all(out.fd, out.buffer.data(), out.used)) return 1;
  return close(out.fd) == 0 ? 0 : 1;
}
