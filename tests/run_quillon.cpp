/*
 * Runs the built programs, and on POSIX systems shell commands too, as child processes inside a
 * test's folder, and hands back how they ended and what they printed. The output goes through the
 * files .console and .errors in that folder, which are read and deleted after the child has ended,
 * so two runs must not share a folder at the same time. start_shell only starts its child: the
 * caller has to wait for it, for example with wait_for, whose status ending puts into words.
 */
#include "run_quillon.h"

#include <chrono>
#include <csignal>
#include <cstdlib>
#include <fstream>
#include <initializer_list>
#include <random>
#include <sstream>
#include <thread>

#ifdef _WIN32
#include <windows.h>
// After windows.h, which it needs.
#include <psapi.h>
#else
#include <fcntl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>
#endif

namespace quillon_test {

namespace {

const fs::path& quillon_binary() {
  // Made absolute once, in the parent, because the child changes to the test's folder before it
  // starts the program and would look up a relative path there.
  static const fs::path path = fs::absolute(QUILLON_BINARY);
  return path;
}

const fs::path& probe_binary() {
  static const fs::path path = fs::absolute(QUILLON_PROBE_BINARY);
  return path;
}

#ifdef _WIN32
// One argument as the child's command-line parser will split it back out.
std::string quote(const std::string& arg) {
  // An empty argument must be quoted, or it would vanish from the command line. Backslashes alone
  // need no quoting, since they are special only before a quote.
  if (!arg.empty() && arg.find_first_of(" \t\"") == std::string::npos) return arg;
  std::string quoted = "\"";
  std::size_t backslashes = 0;
  for (char c : arg) {
    if (c == '\\') {
      ++backslashes;
      continue;
    }
    // Backslashes are held back until the next byte shows what they mean. Before a quote they are
    // doubled and one more escapes the quote, so one backslash and a quote become three and a
    // quote; before any other byte they stay as they are.
    quoted.append(c == '"' ? 2 * backslashes + 1 : backslashes, '\\');
    backslashes = 0;
    quoted += c;
  }
  // The closing quote follows these, so they are doubled to keep it from being escaped.
  quoted.append(2 * backslashes, '\\');
  return quoted + '"';
}
#endif

}  // namespace

#ifdef _WIN32

// Runs `binary` with `args` inside `folder`, its standard output (and error) caught.
Outcome run_program(const fs::path& binary, const fs::path& folder,
                    const std::vector<std::string>& args, int) {
  const fs::path console = folder / ".console";
  const fs::path errors = folder / ".errors";
  SECURITY_ATTRIBUTES inherited{sizeof inherited, nullptr, TRUE};
  const HANDLE out = CreateFileW(console.c_str(), GENERIC_WRITE, FILE_SHARE_READ, &inherited,
                                 CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
  const HANDLE error = CreateFileW(errors.c_str(), GENERIC_WRITE, FILE_SHARE_READ, &inherited,
                                   CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
  STARTUPINFOA startup{};
  startup.cb = sizeof startup;
  startup.dwFlags = STARTF_USESTDHANDLES;
  startup.hStdInput = GetStdHandle(STD_INPUT_HANDLE);
  startup.hStdOutput = out;
  startup.hStdError = error;
  std::string command = quote(binary.string());
  for (const std::string& arg : args) command += " " + quote(arg);
  PROCESS_INFORMATION child{};
  Outcome run;
  if (out != INVALID_HANDLE_VALUE &&
      CreateProcessA(binary.string().c_str(), command.data(), nullptr, nullptr, TRUE, 0, nullptr,
                     folder.string().c_str(), &startup, &child)) {
    // The exit code is final only once the process has ended; before that GetExitCodeProcess
    // reports it as still active.
    WaitForSingleObject(child.hProcess, INFINITE);
    DWORD code = 0;
    GetExitCodeProcess(child.hProcess, &code);
    run.exit_code = static_cast<int>(code);
    PROCESS_MEMORY_COUNTERS memory{};
    if (GetProcessMemoryInfo(child.hProcess, &memory, sizeof memory)) {
      run.peak_kib = static_cast<long>(memory.PeakWorkingSetSize / 1024);
    }
    CloseHandle(child.hThread);
    CloseHandle(child.hProcess);
  }
  // These handles do not share deletion, so the files could not be removed below while they are
  // open.
  if (out != INVALID_HANDLE_VALUE) CloseHandle(out);
  if (error != INVALID_HANDLE_VALUE) CloseHandle(error);
  run.console = read_file(console);
  run.errors = read_file(errors);
  fs::remove(console);
  fs::remove(errors);
  return run;
}

// Turns each LF into CR LF, so that expected text written with LF can be compared with the raw
// bytes the program printed.
std::string console_text(const std::string& text) {
  std::string crlf;
  for (char c : text) {
    if (c == '\n') crlf += '\r';
    crlf += c;
  }
  return crlf;
}

#else

// Runs `binary` with `args` inside `folder`, its standard output (and error) caught.
Outcome run_program(const fs::path& binary, const fs::path& folder,
                    const std::vector<std::string>& args, int input) {
  const fs::path console = folder / ".console";
  const fs::path errors = folder / ".errors";
  const std::string program = binary.string();
  const pid_t child = fork();
  if (child == 0) {
    // A child that fails before the program starts leaves by _exit, so that it does not flush
    // stream buffers or run exit handlers copied from the test process. 126 means the set-up
    // failed, 127 that the program could not be started.
    if (chdir(folder.c_str()) != 0) _exit(126);
    const int fd = open(console.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    if (fd < 0 || dup2(fd, STDOUT_FILENO) < 0) _exit(126);
    const int error = open(errors.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    if (error < 0 || dup2(error, STDERR_FILENO) < 0) _exit(126);
    if (input >= 0 && dup2(input, STDIN_FILENO) < 0) _exit(126);
    std::vector<char*> argv{const_cast<char*>(program.c_str())};
    for (const std::string& arg : args) argv.push_back(const_cast<char*>(arg.c_str()));
    argv.push_back(nullptr);
    execv(program.c_str(), argv.data());
    _exit(127);
  }
  int status = 0;
  struct rusage usage {};
  // wait4 gives the memory use of this one child; getrusage for children would give the largest of
  // all those waited for so far.
  wait4(child, &status, 0, &usage);
  Outcome run;
  run.exit_code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  run.signal = WIFSIGNALED(status) ? WTERMSIG(status) : 0;
  run.console = read_file(console);
  run.errors = read_file(errors);
  run.peak_kib = usage.ru_maxrss;
  fs::remove(console);
  fs::remove(errors);
  return run;
}

pid_t start_shell(const fs::path& folder, const std::string& command, int input) {
  const fs::path console = folder / ".console";
  // The programs' own folder comes first in PATH, so a command can name the built program without
  // a path and gets it before an installed one.
  const std::string path = quillon_binary().parent_path().string() + ":" + std::getenv("PATH");
  const pid_t child = fork();
  if (child == 0) {
    if (chdir(folder.c_str()) != 0 || setenv("PATH", path.c_str(), 1) != 0) _exit(126);
    const int fd = open(console.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    if (fd < 0 || dup2(fd, STDOUT_FILENO) < 0) _exit(126);
    if (input >= 0 && dup2(input, STDIN_FILENO) < 0) _exit(126);
    // An ignored signal stays ignored across exec. Without this reset, a test run started with
    // SIGHUP ignored would pass that on to the shell.
    for (const int signal : {SIGINT, SIGTERM, SIGHUP}) std::signal(signal, SIG_DFL);
    execl("/bin/sh", "sh", "-c", command.c_str(), static_cast<char*>(nullptr));
    _exit(127);
  }
  return child;
}

// Returns the raw wait status, not an exit code. The child is asked before the clock, so even zero
// seconds polls once. On nullopt after the deadline the child is still running and still has to be
// waited for.
std::optional<int> wait_for(pid_t child, double seconds) {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
  for (;;) {
    int status = 0;
    const pid_t ended = waitpid(child, &status, WNOHANG);
    if (ended == child) return status;
    if (ended < 0 || std::chrono::steady_clock::now() >= deadline) return std::nullopt;
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
}

std::string ending(int status) {
  if (WIFEXITED(status)) return "exited " + std::to_string(WEXITSTATUS(status));
  if (!WIFSIGNALED(status)) return "stopped";
  switch (WTERMSIG(status)) {
    case SIGINT:
      return "killed by SIGINT";
    case SIGTERM:
      return "killed by SIGTERM";
    case SIGHUP:
      return "killed by SIGHUP";
    case SIGKILL:
      return "killed by SIGKILL";
    default:
      return "killed by signal " + std::to_string(WTERMSIG(status));
  }
}

// Waits without a time limit. Only standard output is caught, so errors in the result stays unset
// and the command's messages go to the test's own standard error.
Outcome run_shell(const fs::path& folder, const std::string& command) {
  const pid_t child = start_shell(folder, command);
  int status = 0;
  waitpid(child, &status, 0);
  Outcome run;
  run.exit_code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  run.signal = WIFSIGNALED(status) ? WTERMSIG(status) : 0;
  run.console = read_file(folder / ".console");
  fs::remove(folder / ".console");
  return run;
}

std::string console_text(const std::string& text) {
  return text;
}

#endif

// A descriptor of 0 or more becomes the child's standard input; a negative one leaves it the
// test's own. The Windows version ignores this argument.
Outcome run_quillon(const fs::path& folder, const std::vector<std::string>& args, int input) {
  return run_program(quillon_binary(), folder, args, input);
}

Outcome run_probe(const fs::path& folder, const std::vector<std::string>& args, int input) {
  return run_program(probe_binary(), folder, args, input);
}

fs::path make_temp_folder() {
  std::random_device random;
  for (;;) {
    const fs::path folder =
        fs::temp_directory_path() / ("quillon-test-" + std::to_string(random()));
    // create_directory returns false if the name is already taken, and then another number is
    // tried, so the caller gets a folder that is new.
    if (fs::create_directory(folder)) return folder;
  }
}

std::string read_file(const fs::path& path) {
  // Binary mode keeps CR LF and zero bytes as they are. A file that can't be opened gives an empty
  // string, the same as an empty file.
  std::ifstream file(path, std::ios::binary);
  std::ostringstream bytes;
  bytes << file.rdbuf();
  return bytes.str();
}

void write_file(const fs::path& path, const std::string& bytes) {
  // The temporary stream is closed at the end of this statement, so the bytes are in the file
  // before a child is started to read it.
  std::ofstream(path, std::ios::binary) << bytes;
}

}  // namespace quillon_test
