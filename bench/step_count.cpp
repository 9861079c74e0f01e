// Counts the user instructions a program runs by single-stepping it under ptrace, for the ways
// valgrind cannot run (AVX-512) on a processor that runs them; Linux only:
//   quillon_step_count PROGRAM ARGS...
// PROGRAM (looked up in PATH) runs with this program's environment and standard streams, and
// its exit status is this program's; when a signal ends it, that is said on standard error and
// the status is 128 + the signal. The count, one line, goes to file descriptor 3, which PROGRAM
// does not inherit (`quillon_step_count PROGRAM ... 3>count`), or to standard error when 3 is
// not open.
// A step is one instruction, except that a string instruction with a rep prefix traps once an
// iteration, and so counts once an iteration, as callgrind counts it. The count starts at the
// exec, with the dynamic loader's first instruction, as callgrind's does, and takes in the
// system call that ends the program; the kernel's work and any child the program starts are not
// counted. The program and this one are held on the processor this one starts on, so that a
// step wakes no other processor; still, a step costs two trips through the kernel, some 20 us in
// the virtual machine it was written on (against 60 us when each ran where the system put it).

#include <fcntl.h>
#include <sched.h>
#include <signal.h>
#include <sys/ptrace.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstring>

namespace {

// The exit statuses of this program's own failures, as the shell's: 127 when PROGRAM cannot be
// run, 126 when it cannot be traced.
constexpr int kUsage = 2;
constexpr int kNotTraced = 126;
constexpr int kNotRun = 127;

constexpr int kCountFd = 3;

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) {
    std::fputs("usage: quillon_step_count PROGRAM ARGS... [3>COUNT]\n", stderr);
    return kUsage;
  }
  const int count_fd = fcntl(kCountFd, F_GETFD) != -1 ? kCountFd : STDERR_FILENO;
  cpu_set_t here;
  CPU_ZERO(&here);
  const int cpu = sched_getcpu();
  if (cpu >= 0) CPU_SET(cpu, &here);
  if (cpu < 0 || sched_setaffinity(0, sizeof here, &here) != 0) {
    std::perror("quillon_step_count: sched_setaffinity");
    return kNotTraced;
  }
  const pid_t child = fork();
  if (child < 0) {
    std::perror("quillon_step_count: fork");
    return kNotRun;
  }
  if (child == 0) {
    if (count_fd == kCountFd) close(kCountFd);
    if (ptrace(PTRACE_TRACEME, 0, nullptr, nullptr) != 0) _exit(kNotTraced);
    execvp(argv[1], argv + 1);
    std::fprintf(stderr, "quillon_step_count: %s: %s\n", argv[1], std::strerror(errno));
    _exit(kNotRun);
  }

  // The child stops with SIGTRAP once its exec has succeeded; it ends without stopping when the
  // exec failed. Should this program die, the kernel kills the child rather than let it run on.
  int status = 0;
  if (waitpid(child, &status, 0) != child) return kNotTraced;
  if (WIFEXITED(status)) return WEXITSTATUS(status);
  if (!WIFSTOPPED(status) || ptrace(PTRACE_SETOPTIONS, child, nullptr, PTRACE_O_EXITKILL) != 0) {
    std::fputs("quillon_step_count: the program cannot be traced\n", stderr);
    kill(child, SIGKILL);
    return kNotTraced;
  }
  std::uint64_t steps = 0;
  int signal = 0;
  for (;;) {
    if (ptrace(PTRACE_SINGLESTEP, child, nullptr, signal) != 0 ||
        waitpid(child, &status, 0) != child) {
      std::perror("quillon_step_count: ptrace");
      kill(child, SIGKILL);
      return kNotTraced;
    }
    if (WIFEXITED(status)) {
      ++steps;  // the system call that ended it
      break;
    }
    if (WIFSIGNALED(status)) break;
    // A stop that is not a step's trap is a signal on its way to the child: it is passed on
    // with the next step, and no instruction ran.
    signal = WSTOPSIG(status) == SIGTRAP ? 0 : WSTOPSIG(status);
    if (signal == 0) ++steps;
  }
  dprintf(count_fd, "%llu\n", static_cast<unsigned long long>(steps));
  if (WIFSIGNALED(status)) {
    std::fprintf(stderr, "quillon_step_count: %s ended by signal %d\n", argv[1], WTERMSIG(status));
    return 128 + WTERMSIG(status);
  }
  return WEXITSTATUS(status);
}
