/*
 * The POSIX side of the file calls, where one open both yields the input descriptor and settles
 * whether the output name leads to the same file.
 */
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>

#include "driver/files.h"

namespace quillon {

int open_input_file(const char* name, const char* output_name, bool& output_is_input) {
  // Set before the first return, so a failed open leaves a definite false.
  output_is_input = false;
  const int fd = ::open(name, O_RDONLY | O_CLOEXEC);
  if (fd < 0) return -1;
  struct stat input;
  if (::fstat(fd, &input) != 0 || S_ISDIR(input.st_mode)) {
    ::close(fd);
    return -1;
  }
  struct stat output;
  output_is_input = S_ISREG(input.st_mode) && ::stat(output_name, &output) == 0 &&
                    output.st_dev == input.st_dev && output.st_ino == input.st_ino;
  return fd;
}

int create_output_file(const char* name) {
  return ::open(name, O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
}

bool close_file(int fd) {
  return ::close(fd) == 0;
}

std::ptrdiff_t read_from_fd(void* context, char* buffer, std::size_t size) {
  const int fd = *static_cast<const int*>(context);
  for (;;) {
    const ssize_t count = ::read(fd, buffer, size);
    if (count >= 0 || errno != EINTR) return count;
  }
}

std::ptrdiff_t write_to_fd(void* context, const char* data, std::size_t size) {
  // Makes a single attempt: a short count or EINTR goes back to the caller, which has to go on
  // from there.
  return ::write(*static_cast<const int*>(context), data, size);
}

void ignore_write_signals() {
  // With the signals ignored, write returns -1 with EPIPE or EFBIG instead.
  std::signal(SIGPIPE, SIG_IGN);
  std::signal(SIGXFSZ, SIG_IGN);
}

}  // namespace quillon
