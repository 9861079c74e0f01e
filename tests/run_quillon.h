#pragma once

// Runs the built quillon as a child process for the end-to-end tests, on POSIX systems and on
// Windows alike, and the little file handling those tests need.

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#ifndef _WIN32
#include <sys/types.h>
#endif

namespace quillon_test {

namespace fs = std::filesystem;

struct Outcome {
  int exit_code = -1;  // -1 when a signal ended the child
  int signal = 0;      // the signal that ended the child (POSIX), or 0
  std::string console;
  std::string errors;  // run_probe: the child's standard error
  long peak_kib = 0;   // the child's peak resident memory
};

/// Runs quillon with `args` inside `folder`, its standard output caught. On POSIX systems an
/// `input` descriptor other than -1 becomes the child's standard input.
Outcome run_quillon(const fs::path& folder, const std::vector<std::string>& args, int input = -1);

/// Runs quillon-probe as run_quillon runs quillon; its standard error is caught too, in
/// Outcome::errors.
Outcome run_probe(const fs::path& folder, const std::vector<std::string>& args, int input = -1);

#ifndef _WIN32
/// Runs `command` with /bin/sh inside `folder`, its standard output caught, with the built
/// quillon first on the PATH.
Outcome run_shell(const fs::path& folder, const std::string& command);

/// Starts `command` as run_shell does, with SIGINT, SIGTERM and SIGHUP at their defaults and
/// `input`, unless -1, as its standard input, and returns at once: the child's process id. Its
/// standard output goes to the file .console in `folder`.
pid_t start_shell(const fs::path& folder, const std::string& command, int input = -1);

/// Waits at most `seconds` for `child` to end: its wait status, or nothing while it runs on.
std::optional<int> wait_for(pid_t child, double seconds);

/// How a child ended, from its wait status: "exited N" or "killed by SIGNAME".
std::string ending(int status);
#endif

/// `text` with the console's line ends: CR LF on Windows, LF elsewhere.
std::string console_text(const std::string& text);

/// A new empty folder under the system's temporary folder.
fs::path make_temp_folder();

std::string read_file(const fs::path& path);
void write_file(const fs::path& path, const std::string& bytes);

}  // namespace quillon_test
