#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>

#include "platform/files.h"

namespace quillon {

namespace {

constexpr int kInterrupts[] = {SIGINT, SIGTERM, SIGHUP};

// The first interrupt caught, or 0.
volatile std::sig_atomic_t interrupt = 0;

void note_interrupt(int signal) {
  if (interrupt == 0) interrupt = signal;
}

FileIdentity identity_of(const struct stat& status) {
  return {static_cast<std::uint64_t>(status.st_dev), static_cast<std::uint64_t>(status.st_ino),
          S_ISREG(status.st_mode)};
}

// Whether `name` leads to the file whose status is `open`. A name that leads nowhere yet is
// another file; any other failure of its status call leaves it unknown.
SameFile names_file(const char* name, const struct stat& open) {
  if (!S_ISREG(open.st_mode)) return SameFile::No;
  struct stat named;
  if (::stat(name, &named) != 0) return errno == ENOENT ? SameFile::No : SameFile::Unknown;
  return is_same_regular_file(identity_of(open), identity_of(named)) ? SameFile::Yes : SameFile::No;
}

// open_list_file, which also gives the status of the file it opened.
int open_for_reading(const char* name, struct stat& status) {
  const int fd = ::open(name, O_RDONLY | O_CLOEXEC);
  if (fd < 0) return -1;
  if (::fstat(fd, &status) != 0 || S_ISDIR(status.st_mode)) {
    ::close(fd);
    return -1;
  }
  return fd;
}

}  // namespace

int open_list_file(const char* name) {
  struct stat status;
  return open_for_reading(name, status);
}

int standard_input_list() {
  struct stat input;
  return ::fstat(STDIN_FILENO, &input) == 0 && !S_ISDIR(input.st_mode) ? STDIN_FILENO : -1;
}

int open_input_file(const char* name, const char* output_name, SameFile& output_is_input) {
  struct stat input;
  const int fd = open_for_reading(name, input);
  output_is_input = fd >= 0 ? names_file(output_name, input) : SameFile::No;
  return fd;
}

SameFile same_as_standard_output(const char* name) {
  struct stat console;
  // A closed standard output is no file at all.
  if (::fstat(STDOUT_FILENO, &console) != 0) {
    return errno == EBADF ? SameFile::No : SameFile::Unknown;
  }
  return names_file(name, console);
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
    if (interrupt != 0) {
      errno = EINTR;
      return -1;
    }
    const ssize_t count = ::read(fd, buffer, size);
    if (count >= 0 || errno != EINTR) return count;
  }
}

std::ptrdiff_t write_to_fd(void* context, const char* data, std::size_t size) {
  return ::write(*static_cast<const int*>(context), data, size);
}

bool console_is_terminal() {
  return ::isatty(STDOUT_FILENO) == 1;
}

void ignore_write_signals() {
  std::signal(SIGPIPE, SIG_IGN);
  std::signal(SIGXFSZ, SIG_IGN);
}

void catch_interrupts() {
  for (const int signal : kInterrupts) {
    struct sigaction action {};
    ::sigaction(signal, nullptr, &action);
    if (action.sa_handler == SIG_IGN) continue;  // a background job of a script keeps it so
    action.sa_handler = note_interrupt;
    sigemptyset(&action.sa_mask);
    // No SA_RESTART: a read waiting on a terminal or a pipe returns at once. The handler goes
    // with the first interrupt, so that a second one ends a run that cannot finish its block.
    action.sa_flags = SA_RESETHAND;
    ::sigaction(signal, &action, nullptr);
  }
}

int caught_interrupt() {
  return interrupt;
}

void end_by_interrupt(int signal) {
  std::signal(signal, SIG_DFL);
  sigset_t set;
  sigemptyset(&set);
  sigaddset(&set, signal);
  ::sigprocmask(SIG_UNBLOCK, &set, nullptr);
  ::raise(signal);
  ::_exit(128 + signal);  // not reached: the signal ends the process
}

}  // namespace quillon
