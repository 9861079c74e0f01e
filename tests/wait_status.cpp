// Runs a command and writes how it ended, which a shell's $? cannot tell: "exited N" or "killed
// by SIGNAME". The fault table runs the program through it.
//
//   wait_status REPORT COMMAND [ARG...]
//
// SIGINT, SIGTERM and SIGHUP sent to it go on to the command, and a signal ignored when it
// started stays ignored for the command. It exits as a shell reports the command: its exit code,
// or 128 and the signal's number.

#include <signal.h>
#include <string.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <initializer_list>

namespace {

volatile sig_atomic_t child = 0;

void pass_on(int signal) {
  if (child > 0) kill(static_cast<pid_t>(child), signal);
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 3) {
    std::fputs("usage: wait_status REPORT COMMAND [ARG...]\n", stderr);
    return 2;
  }
  // Caught before the fork, so that none is lost; the command starts with them at their
  // defaults again, or still ignored.
  for (const int signal : {SIGINT, SIGTERM, SIGHUP}) {
    struct sigaction action {};
    sigaction(signal, nullptr, &action);
    if (action.sa_handler == SIG_IGN) continue;
    action.sa_handler = pass_on;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    sigaction(signal, &action, nullptr);
  }
  const pid_t pid = fork();
  if (pid < 0) return 2;
  if (pid == 0) {
    execvp(argv[2], argv + 2);
    _exit(127);
  }
  child = pid;
  int status = 0;
  while (waitpid(pid, &status, 0) < 0) {
    if (errno != EINTR) return 2;
  }
  FILE* report = std::fopen(argv[1], "w");
  if (report == nullptr) return 2;
  if (WIFSIGNALED(status)) {
    std::fprintf(report, "killed by SIG%s\n", sigabbrev_np(WTERMSIG(status)));
  } else {
    std::fprintf(report, "exited %d\n", WEXITSTATUS(status));
  }
  std::fclose(report);
  return WIFSIGNALED(status) ? 128 + WTERMSIG(status) : WEXITSTATUS(status);
}
