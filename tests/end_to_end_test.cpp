// Runs the built quillon in a fresh folder and compares its console text, its exit code and the
// bytes of the files it leaves behind.

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <optional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "run_quillon.h"
#include "support/encodings.h"

#ifdef _WIN32
#include <windows.h>
#else
#include <fcntl.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#endif

namespace {

using namespace quillon_test;
using quillon_test::utf8_to_utf16;

const std::string kBanner = "QUORVEX ECHOLIST CONVERTER TOOL V1.1\n";

const std::string kUsage =
    "Usage:   quillon FORMAT INPUTFILE OUTPUTFILE\n"
    "example: quillon A c:\\tmp\\input.eco d:\\point\\output.eco\n"
    "Output will be in VORLIX Format:\n"
    "\n"
    "Supported Formats:\n"
    "==================\n"
    "\n"
    "Format 'A':\n"
    "areatag ........ areadescription\n"
    "\n"
    "Format 'B':\n"
    "areatag\n"
    " areadescription\n"
    "\n"
    "Format 'C':\n"
    "areatag         \"areadescription\"\n"
    "\n"
    "Format 'D':\n"
    "\"areatag\",\"areadescription\"\n"
    "\n"
    "Format 'E':\n"
    "\"areatag\",areadescription\n"
    "\n"
    "Format 'F':\n"
    "[*] areatag ..... areadescription\n";

#ifndef _WIN32
// Starts a process that writes `count` bytes `byte` into a pipe; returns the pipe's reading end.
int stream_of(char byte, std::uint64_t count, pid_t& writer) {
  int ends[2];
  if (pipe(ends) != 0) return -1;
  writer = fork();
  if (writer == 0) {
    close(ends[0]);
    const std::string block(1 << 16, byte);
    while (count > 0) {
      const std::size_t size = std::min<std::uint64_t>(count, block.size());
      if (write(ends[1], block.data(), size) != static_cast<ssize_t>(size)) _exit(1);
      count -= size;
    }
    _exit(0);
  }
  close(ends[1]);
  return ends[0];
}
#endif

struct Row {
  const char* name;
  std::vector<std::string> args;
  std::optional<std::string> input;  // written to in.lst first
  std::string console;               // after the banner
  int exit_code;
  std::optional<std::string> output;  // out.eco afterwards; none: it must not exist
  std::function<void(const fs::path&)> prepare = nullptr;
};

const std::string kTwoRecords = "T1 .. One\nT2 .. Two\n";
const std::string kTwoRecordsOut = "T1,\"One\"\r\nT2,\"Two\"\r\n";
const std::string kConverted2 = "Conversion successfully\n2 Areas written to Output File\n";

class EndToEnd : public ::testing::Test {
 protected:
  void SetUp() override { folder_ = make_temp_folder(); }
  void TearDown() override { fs::remove_all(folder_); }

  // Runs each row in a fresh folder and compares the console, the exit code, the output file
  // and the input, which must never change.
  void check_rows(const std::vector<Row>& rows) {
    for (const Row& row : rows) {
      SCOPED_TRACE(row.name);
      fs::remove_all(folder_);
      fs::create_directory(folder_);
      if (row.input) write_file(folder_ / "in.lst", *row.input);
      if (row.prepare) row.prepare(folder_);

      const Outcome run = run_quillon(folder_, row.args);
      EXPECT_EQ(run.console, console_text(kBanner + row.console));
      EXPECT_EQ(run.exit_code, row.exit_code);
      if (row.output) {
        EXPECT_EQ(read_file(folder_ / "out.eco"), *row.output);
      } else {
        EXPECT_FALSE(fs::exists(folder_ / "out.eco"));
      }
      if (row.input) {
        EXPECT_EQ(read_file(folder_ / "in.lst"), *row.input) << "input changed";
      }
    }
  }

  fs::path folder_;
};

TEST_F(EndToEnd, CommandLineAndMessages) {
  check_rows({
      {"no arguments", {}, std::nullopt, kUsage, 1, std::nullopt},
      {"two arguments", {"A", "in.lst"}, "", kUsage, 1, std::nullopt},
      {"four arguments", {"A", "in.lst", "out.eco", "x"}, "", kUsage, 1, std::nullopt},
      {"help is no option", {"--help"}, std::nullopt, kUsage, 1, std::nullopt},
      {"unknown letter",
       {"G", "in.lst", "out.eco"},
       "",
       "Unknown Format specifier!\n",
       2,
       std::nullopt},
      {"two letters",
       {"AB", "in.lst", "out.eco"},
       "",
       "Unknown Format specifier!\n",
       2,
       std::nullopt},
      {"empty format",
       {"", "in.lst", "out.eco"},
       "",
       "Unknown Format specifier!\n",
       2,
       std::nullopt},
      {"empty input",
       {"A", "in.lst", "out.eco"},
       "",
       "Conversion successfully\n0 Areas written to Output File\n",
       0,
       ""},
      {"lower-case letter",
       {"c", "in.lst", "out.eco"},
       "AREA   \"Desc\"\n",
       "Conversion successfully\n1 Areas written to Output File\n",
       0,
       "AREA,\"\"Desc\"\"\r\n"},
      {"format error in the third record line",
       {"a", "in.lst", "out.eco"},
       "ab\n" + kTwoRecords + "\nBAD\nT3 .. Three\n",
       "Format error in line 5\nConversion aborted!\n",
       5,
       kTwoRecordsOut},
  });
}

TEST_F(EndToEnd, Files) {
  const std::string full_input = (folder_ / "in.lst").string();
  check_rows({
      {"missing input",
       {"A", "no such.lst", "out.eco"},
       std::nullopt,
       "Cannot open input file <no such.lst> for reading\n",
       3,
       std::nullopt},
      {"input is a directory",
       {"A", ".", "out.eco"},
       std::nullopt,
       "Cannot open input file <.> for reading\n",
       3,
       std::nullopt},
      {"output folder missing",
       {"A", "in.lst", "nowhere/out.eco"},
       kTwoRecords,
       "Cannot open ouput file <nowhere/out.eco> for writing\n",
       4,
       std::nullopt},
      {"output is a directory",
       {"A", "in.lst", "sub"},
       kTwoRecords,
       "Cannot open ouput file <sub> for writing\n",
       4,
       std::nullopt,
       [](const fs::path& folder) { fs::create_directory(folder / "sub"); }},
      {"existing output replaced",
       {"A", "in.lst", "out.eco"},
       kTwoRecords,
       kConverted2,
       0,
       kTwoRecordsOut,
       [](const fs::path& folder) { write_file(folder / "out.eco", std::string(5000, 'x')); }},
      {"same file",
       {"A", "in.lst", "in.lst"},
       kTwoRecords,
       "Output file <in.lst> is the input file\n",
       4,
       std::nullopt},
#ifdef _WIN32
      {"same file, other spelling",
       {"A", "in.lst", ".\\IN.LST"},
       kTwoRecords,
       "Output file <.\\IN.LST> is the input file\n",
       4,
       std::nullopt},
#else
      {"same file, other spelling",
       {"A", "in.lst", "./sub/../in.lst"},
       kTwoRecords,
       "Output file <./sub/../in.lst> is the input file\n",
       4,
       std::nullopt,
       [](const fs::path& folder) { fs::create_directory(folder / "sub"); }},
#endif
      {"same file through a link",
       {"A", "in.lst", "link.lst"},
       kTwoRecords,
       "Output file <link.lst> is the input file\n",
       4,
       std::nullopt,
       [](const fs::path& folder) {
#ifdef _WIN32
         // Symbolic links need a privilege there; a hard link is the link anyone can make.
         fs::create_hard_link(folder / "in.lst", folder / "link.lst");
#else
         fs::create_symlink("in.lst", folder / "link.lst");
#endif
       }},
      // The harness catches standard output in the file .console.
      {"output onto standard output's file",
       {"A", "in.lst", ".console"},
       kTwoRecords,
       "Output file <.console> is the standard output\n",
       4,
       std::nullopt},
#ifndef _WIN32
      {"output onto standard output, by its device name",
       {"A", "in.lst", "/dev/stdout"},
       kTwoRecords,
       "Output file </dev/stdout> is the standard output\n",
       4,
       std::nullopt},
      {"a device as input and output is no same file",
       {"A", "/dev/null", "/dev/null"},
       std::nullopt,
       "Conversion successfully\n0 Areas written to Output File\n",
       0,
       std::nullopt},
#endif
      {"same file, full path",
       {"A", "in.lst", full_input},
       kTwoRecords,
       "Output file <" + full_input + "> is the input file\n",
       4,
       std::nullopt},
#ifdef _WIN32
      {"the null device as output is no same file",
       {"A", "in.lst", "NUL"},
       kTwoRecords,
       kConverted2,
       0,
       std::nullopt},
      {"the null device as input and output is no same file",
       {"A", "NUL", "NUL"},
       std::nullopt,
       "Conversion successfully\n0 Areas written to Output File\n",
       0,
       std::nullopt},
#endif
  });
}

// An output that a run made is replaced by the next run: it was made writable. A read-only one
// is refused and keeps its bytes, where the system refuses it (root writes it all the same, and
// so does wine run by root).
TEST_F(EndToEnd, OutputsAreMadeWritableAndReadOnlyOnesKept) {
  write_file(folder_ / "in.lst", kTwoRecords);
  for (int run = 1; run <= 2; ++run) {
    SCOPED_TRACE(run);
    const Outcome again = run_quillon(folder_, {"A", "in.lst", "out.eco"});
    EXPECT_EQ(again.console, console_text(kBanner + kConverted2));
    EXPECT_EQ(again.exit_code, 0);
  }
  EXPECT_NE(fs::status(folder_ / "out.eco").permissions() & fs::perms::owner_write,
            fs::perms::none);

  const fs::path kept = folder_ / "kept.eco";
  write_file(kept, "kept");
#ifdef _WIN32
  ASSERT_NE(SetFileAttributesW(kept.c_str(), FILE_ATTRIBUTE_READONLY), 0);
#else
  fs::permissions(kept, fs::perms::owner_read | fs::perms::group_read);
#endif
  if (!std::ofstream(kept, std::ios::binary | std::ios::app)) {
    const Outcome refused = run_quillon(folder_, {"A", "in.lst", "kept.eco"});
    EXPECT_EQ(refused.console,
              console_text(kBanner + "Cannot open ouput file <kept.eco> for writing\n"));
    EXPECT_EQ(refused.exit_code, 4);
    EXPECT_EQ(read_file(kept), "kept");
  }
  // Writable again, so that the folder can be removed.
#ifdef _WIN32
  SetFileAttributesW(kept.c_str(), FILE_ATTRIBUTE_NORMAL);
#else
  fs::permissions(kept, fs::perms::owner_write, fs::perm_options::add);
#endif
}

// The list open elsewhere for writing, and the output open elsewhere for reading: the program
// denies no other reader or writer, so it reads and writes them all the same.
TEST_F(EndToEnd, FilesOpenElsewhereAreReadAndWritten) {
  write_file(folder_ / "in.lst", kTwoRecords);
  write_file(folder_ / "out.eco", "old");
  std::ofstream writer(folder_ / "in.lst", std::ios::binary | std::ios::app);
  std::ifstream reader(folder_ / "out.eco", std::ios::binary);
  ASSERT_TRUE(writer && reader);
  const Outcome run = run_quillon(folder_, {"A", "in.lst", "out.eco"});
  EXPECT_EQ(run.console, console_text(kBanner + kConverted2));
  EXPECT_EQ(run.exit_code, 0);
  writer.close();
  reader.close();
  EXPECT_EQ(read_file(folder_ / "out.eco"), kTwoRecordsOut);
}

#ifndef _WIN32  // neither a full device nor an unreadable file of this kind exists there
TEST_F(EndToEnd, Faults) {
  check_rows({
      {"full disk",
       {"A", "in.lst", "/dev/full"},
       kTwoRecords,
       "Error writing output file </dev/full>\nConversion aborted!\n",
       4,
       std::nullopt},
      {"full disk hides no format error",
       {"A", "in.lst", "/dev/full"},
       kTwoRecords + "BAD\n",
       "Error writing output file </dev/full>\nConversion aborted!\n",
       4,
       std::nullopt},
      {"read error",
       {"A", "/proc/self/mem", "out.eco"},
       std::nullopt,
       "Error reading input file </proc/self/mem>\nConversion aborted!\n",
       3,
       ""},
  });
}
#endif

#ifndef _WIN32
// Reads from `fd` until `text` has arrived, waiting at most `seconds` for each piece; what was
// read is appended to `got`. False on a timeout or the end.
bool read_until(int fd, const std::string& text, std::string& got, int seconds) {
  while (got.find(text) == std::string::npos) {
    pollfd ready{fd, POLLIN, 0};
    if (poll(&ready, 1, seconds * 1000) <= 0) return false;
    char piece[512];
    const ssize_t count = read(fd, piece, sizeof piece);
    if (count <= 0) return false;
    got.append(piece, static_cast<std::size_t>(count));
  }
  return true;
}

// On a terminal the banner shows as soon as the program starts, not when it ends: here it must
// arrive while the program still waits for its input (a FIFO nobody has opened yet).
TEST_F(EndToEnd, BannerShowsAtOnceOnATerminal) {
  const fs::path fifo = folder_ / "in.fifo";
  ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
  const int terminal = posix_openpt(O_RDWR | O_NOCTTY);
  ASSERT_GE(terminal, 0);
  ASSERT_EQ(grantpt(terminal), 0);
  ASSERT_EQ(unlockpt(terminal), 0);
  const std::string side = ptsname(terminal);
  const std::string program = fs::absolute(QUILLON_BINARY).string();
  const pid_t child = fork();
  if (child == 0) {
    setsid();
    const int fd = open(side.c_str(), O_RDWR);
    if (fd < 0 || chdir(folder_.c_str()) != 0 || dup2(fd, STDOUT_FILENO) < 0) _exit(126);
    execl(program.c_str(), program.c_str(), "A", "in.fifo", "out.eco", static_cast<char*>(nullptr));
    _exit(127);
  }
  std::string console;
  // The terminal writes each line end as CR LF.
  if (!read_until(terminal, kBanner.substr(0, kBanner.size() - 1) + "\r\n", console, 10)) {
    kill(child, SIGKILL);
    waitpid(child, nullptr, 0);
    close(terminal);
    FAIL() << "the banner did not come before the input: " << console;
  }
  const int input = open(fifo.c_str(), O_WRONLY);
  ASSERT_GE(input, 0);
  ASSERT_EQ(write(input, kTwoRecords.data(), kTwoRecords.size()),
            static_cast<ssize_t>(kTwoRecords.size()));
  close(input);
  EXPECT_TRUE(read_until(terminal, "Output File\r\n", console, 20)) << console;
  int status = 0;
  waitpid(child, &status, 0);
  close(terminal);
  EXPECT_EQ(console, kBanner.substr(0, kBanner.size() - 1) +
                         "\r\nConversion successfully\r\n2 Areas written to Output File\r\n");
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  EXPECT_EQ(read_file(folder_ / "out.eco"), kTwoRecordsOut);
}

// Two regular files with the same inode number on two file systems are two files: a list on one
// tmpfs converts onto a file of the same number on another. The tmpfs mounts belong to a mount
// namespace of the test's own (in a user namespace but for root); skipped where the system grants
// none, or where the two numbers differ after all.
TEST_F(EndToEnd, TheSameInodeNumberOnAnotherDeviceIsAnotherFile) {
  write_file(folder_ / "script.sh",
             "mkdir one two\n"
             "mount -t tmpfs none one && mount -t tmpfs none two || exit 77\n"
             "printf 'T1 .. One\\nT2 .. Two\\n' > one/list.lst && : > two/out.eco\n"
             "[ \"$(stat -c %d.%i one/list.lst)\" != \"$(stat -c %d.%i two/out.eco)\" ] &&\n"
             "  [ \"$(stat -c %i one/list.lst)\" = \"$(stat -c %i two/out.eco)\" ] || exit 77\n"
             "quillon A one/list.lst two/out.eco\n"
             "echo \"exit $?\"\n"
             "cat two/out.eco\n");
  // Root needs no user namespace, and gets none inside a chroot.
  const Outcome run = run_shell(folder_,
                                "if [ \"$(id -u)\" = 0 ]; then unshare --mount sh script.sh; "
                                "else unshare --user --map-root-user --mount sh script.sh; "
                                "fi 2> /dev/null || exit 77");
  if (run.exit_code == 77) GTEST_SKIP() << "no tmpfs of its own, or no inode numbers alike";
  EXPECT_EQ(run.console, kBanner + "Conversion successfully\n2 Areas written to Output File\n" +
                             "exit 0\n" + kTwoRecordsOut);
}
#endif

#ifndef _WIN32
// The writing end of the FIFO `path` once a reader has opened it; -1 after `seconds` without one.
int open_writer(const fs::path& path, double seconds) {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
  for (;;) {
    const int fd = open(path.c_str(), O_WRONLY | O_NONBLOCK);
    if (fd >= 0) {
      fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) & ~O_NONBLOCK);
      return fd;
    }
    if (errno != ENXIO || std::chrono::steady_clock::now() >= deadline) return -1;
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
}

// Waits until process `child` has opened `path` as a descriptor of its own past standard error;
// false after `seconds`.
bool opens_again(pid_t child, const fs::path& path, double seconds) {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
  const fs::path descriptors = "/proc/" + std::to_string(child) + "/fd";
  while (std::chrono::steady_clock::now() < deadline) {
    std::error_code error;
    for (const auto& entry : fs::directory_iterator(descriptors, error)) {
      const std::string name = entry.path().filename().string();
      if (name != "0" && name != "1" && name != "2" && fs::read_symlink(entry, error) == path) {
        return true;
      }
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  return false;
}

// Waits until every byte put into the pipe or terminal whose end `fd` is has been read, then a
// little longer, so that the reader is waiting in its next read. False after `seconds`.
bool read_to_the_end(int fd, double seconds) {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
  // A terminal takes a moment to hand on what was written to its other side.
  std::this_thread::sleep_for(std::chrono::milliseconds(100));
  for (int waiting = 1; waiting > 0;) {
    if (ioctl(fd, FIONREAD, &waiting) != 0 || std::chrono::steady_clock::now() >= deadline) {
      return false;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  std::this_thread::sleep_for(std::chrono::milliseconds(500));
  return true;
}

bool write_all(int fd, const std::string& bytes) {
  return write(fd, bytes.data(), bytes.size()) == static_cast<ssize_t>(bytes.size());
}

// An interrupt while the program waits in a read, on a FIFO or a terminal, with nothing more to
// come: the run ends at once, by that signal (not an exit with a code), with the records of the
// lines before it written whole and the line it was reading left out. A signal ignored when the
// program started, by `trap ''` or nohup, stays ignored: the run reads on to the end and
// converts everything.
TEST_F(EndToEnd, AnInterruptEndsAWaitingRead) {
  const struct {
    const char* name;
    const char* command;  // `exec`, so that the signal reaches the program itself
    int signal;
    bool terminal;  // the list comes from a terminal, standard input; else from in.fifo
    bool ignored;
  } rows[] = {
      {"SIGTERM, FIFO", "exec quillon A in.fifo out.eco", SIGTERM, false, false},
      {"SIGINT, FIFO", "exec quillon A in.fifo out.eco", SIGINT, false, false},
      {"SIGHUP, FIFO", "exec quillon A in.fifo out.eco", SIGHUP, false, false},
      {"SIGINT, terminal", "exec quillon A /dev/stdin out.eco", SIGINT, true, false},
      {"SIGHUP, terminal", "exec quillon A /dev/stdin out.eco", SIGHUP, true, false},
      {"SIGHUP under trap '' HUP", "trap '' HUP; exec quillon A in.fifo out.eco", SIGHUP, false,
       true},
      {"SIGHUP under nohup", "exec nohup quillon A in.fifo out.eco", SIGHUP, false, true},
      {"SIGINT under trap '' INT, as in a background job",
       "trap '' INT; exec quillon A in.fifo out.eco", SIGINT, false, true},
      {"SIGTERM under trap '' TERM, terminal", "trap '' TERM; exec quillon A /dev/stdin out.eco",
       SIGTERM, true, true},
  };
  const std::string first = "T1 .. One\nT2 .. Two\nT3 .. Thr";
  const std::string rest = "ee\nT4 .. Four\n";
  for (const auto& row : rows) {
    SCOPED_TRACE(row.name);
    fs::remove_all(folder_);
    fs::create_directory(folder_);
    int writer = -1;
    int terminal = -1;
    pid_t child = -1;
    if (row.terminal) {
      writer = posix_openpt(O_RDWR | O_NOCTTY);
      ASSERT_GE(writer, 0);
      ASSERT_EQ(grantpt(writer), 0);
      ASSERT_EQ(unlockpt(writer), 0);
      terminal = open(ptsname(writer), O_RDWR | O_NOCTTY);
      ASSERT_GE(terminal, 0);
      // Whole lines reach the reader; the list's line ends are left as they are.
      termios settings{};
      tcgetattr(terminal, &settings);
      settings.c_lflag &= ~static_cast<tcflag_t>(ECHO);
      settings.c_iflag &= ~static_cast<tcflag_t>(ICRNL);
      tcsetattr(terminal, TCSANOW, &settings);
      child = start_shell(folder_, row.command, terminal);
      ASSERT_TRUE(opens_again(child, ptsname(writer), 20)) << "the program never opened its input";
    } else {
      ASSERT_EQ(mkfifo((folder_ / "in.fifo").c_str(), 0600), 0);
      child = start_shell(folder_, row.command);
      writer = open_writer(folder_ / "in.fifo", 20);
    }
    ASSERT_GE(writer, 0) << "the program never opened its input";
    ASSERT_TRUE(write_all(writer, first));
    // A terminal hands on the unfinished line only with the end of the input.
    EXPECT_TRUE(read_to_the_end(row.terminal ? terminal : writer, 20)) << "the list was not read";
    kill(child, row.signal);

    std::optional<int> status = wait_for(child, row.ignored ? 1 : 10);
    if (row.ignored) {
      EXPECT_FALSE(status) << "the signal ended the run: " << ending(*status);
      if (!status) {
        EXPECT_TRUE(write_all(writer, row.terminal ? rest + "\x04" : rest));
      }
    } else {
      EXPECT_TRUE(status) << "the run went on waiting for more input";
    }
    close(writer);
    if (!status) status = wait_for(child, 20);
    if (!status) {
      kill(child, SIGKILL);
      status = wait_for(child, 20);
    }
    if (terminal >= 0) close(terminal);
    ASSERT_TRUE(status);

    const std::string console = read_file(folder_ / ".console");
    const std::string output = read_file(folder_ / "out.eco");
    if (row.ignored) {
      EXPECT_EQ(ending(*status), "exited 0");
      EXPECT_EQ(console, kBanner + "Conversion successfully\n4 Areas written to Output File\n");
      EXPECT_EQ(output, kTwoRecordsOut + "T3,\"Three\"\r\nT4,\"Four\"\r\n");
    } else {
      EXPECT_EQ(ending(*status), row.signal == SIGINT    ? "killed by SIGINT"
                                 : row.signal == SIGTERM ? "killed by SIGTERM"
                                                         : "killed by SIGHUP");
      EXPECT_EQ(console, kBanner);
      EXPECT_EQ(output, kTwoRecordsOut);
    }
  }
}
#endif

// Files past 4 GiB, sparse: a list, which its 0x1A ends after its first records, converts; and
// standard output's own file, appended to, is refused and keeps its bytes. A 32-bit build whose
// status calls cannot give such a size fails both.
TEST_F(EndToEnd, FilesPastFourGibibytes) {
  constexpr std::uint64_t kSize = (std::uint64_t{1} << 32) + 1000;
  const std::string size = std::to_string(kSize);
  const std::string refused = "Output file <big> is the standard output\n";
#ifdef _WIN32
  write_file(folder_ / "in.lst", kTwoRecords + "\x1A");
  fs::resize_file(folder_ / "in.lst", kSize);
  const Outcome run = run_quillon(folder_, {"A", "in.lst", "out.eco"});
  EXPECT_EQ(run.console, console_text(kBanner + kConverted2));
  EXPECT_EQ(run.exit_code, 0);
  EXPECT_EQ(read_file(folder_ / "out.eco"), kTwoRecordsOut);
  // (Standard output's own file is told by its volume and file index there, not by a status
  // call that gives its size.)
#else
  const Outcome input =
      run_shell(folder_, "printf 'T1 .. One\\nT2 .. Two\\n\\032' > in.lst && truncate -s " + size +
                             " in.lst && quillon A in.lst out.eco; echo \"exit $?\"; cat out.eco");
  EXPECT_EQ(input.console, kBanner + kConverted2 + "exit 0\n" + kTwoRecordsOut);
  write_file(folder_ / "small.lst", kTwoRecords);
  const Outcome console =
      run_shell(folder_, "printf 'kept\\n' > big && truncate -s " + size +
                             " big &&\n"
                             "quillon A small.lst big >> big; echo \"exit $?\"\n"
                             "wc -c < big; head -c 5 big; tail -c +" +
                             std::to_string(kSize + 1) + " big");
  EXPECT_EQ(console.console, "exit 4\n" + std::to_string(kSize + kBanner.size() + refused.size()) +
                                 "\nkept\n" + kBanner + refused);
#endif
}

TEST_F(EndToEnd, TextMode) {
  check_rows({
      {"only 0x1A",
       {"A", "in.lst", "out.eco"},
       "\x1A",
       "Conversion successfully\n0 Areas written to Output File\n",
       0,
       ""},
      {"only zero bytes",
       {"b", "in.lst", "out.eco"},
       std::string(3000, '\0'),
       "Conversion successfully\n0 Areas written to Output File\n",
       0,
       ""},
      {"binary junk",
       {"C", "in.lst", "out.eco"},
       std::string("\x01\xFF\x80 \x1B\n\x7F", 8),
       "Conversion successfully\n1 Areas written to Output File\n",
       0,
       "\x01\xFF\x80,\"\"\r\n"},
      {"CR LF and LF alike",
       {"A", "in.lst", "out.eco"},
       "T1 .. One\r\nT2 .. Two\n",
       kConverted2,
       0,
       kTwoRecordsOut},
  });
}

// Every bundled example (layout-X.lst, or layout-X-something.lst, in layout X) converts to the
// output kept beside it; and so does each list in layouts A to F when saved with a UTF-8 mark, or
// as UTF-16 either way round, with its mark or without.
TEST_F(EndToEnd, Examples) {
  const fs::path examples = fs::absolute(QUILLON_EXAMPLES);
  const auto check = [&](const std::string& layout, const std::string& list,
                         const fs::path& output) {
    SCOPED_TRACE(list);
    const std::string expected = read_file(output);
    ASSERT_FALSE(expected.empty());
    std::size_t records = 0;
    for (std::size_t at = 0; (at = expected.find("\r\n", at)) != std::string::npos; at += 2) {
      ++records;
    }
    const Outcome run = run_quillon(folder_, {layout, list, "out.eco"});
    EXPECT_EQ(run.console,
              console_text(kBanner + "Conversion successfully\n" + std::to_string(records) +
                           " Areas written to Output File\n"));
    EXPECT_EQ(run.exit_code, 0);
    EXPECT_EQ(read_file(folder_ / "out.eco"), expected);
  };
  int lists = 0;
  for (const auto& entry : fs::directory_iterator(examples)) {
    const std::string name = entry.path().stem().string();
    if (entry.path().extension() != ".lst") continue;
    ++lists;
    check(name.substr(std::string("layout-").size(), 1), entry.path().string(),
          fs::path(entry.path()).replace_extension(".eco"));
  }
  EXPECT_GE(lists, 7);
  for (const char* layout : {"a", "b", "c", "d", "e", "f"}) {
    const fs::path plain = examples / (std::string("layout-") + layout + ".lst");
    const std::string list = read_file(plain);
    const std::pair<const char*, std::string> twins[] = {
        {"utf8-mark.lst", "\xEF\xBB\xBF" + list},
        {"utf16le.lst", utf8_to_utf16(list, false)},
        {"utf16be.lst", utf8_to_utf16(list, true)},
        {"utf16le-unmarked.lst", utf8_to_utf16(list, false).substr(2)},
        {"utf16be-unmarked.lst", utf8_to_utf16(list, true).substr(2)},
    };
    for (const auto& [twin_name, bytes] : twins) {
      write_file(folder_ / twin_name, bytes);
      check(layout, twin_name, fs::path(plain).replace_extension(".eco"));
    }
  }
}

// Each layout through the binary; the last line of a list often lacks its LF, and converts like
// any other.
TEST_F(EndToEnd, LayoutsWithLastLineWithoutLineEnd) {
  const struct {
    const char* layout;
    const char* list;
    const char* output;
  } cases[] = {
      {"A", "T1 .. One\r\nT2 .. Two", "T1,\"One\"\r\nT2,\"Two\"\r\n"},
      {"B", "TAG1\r\n One\r\nTAG2\r\n Two", "TAG1,\"One\"\r\nTAG2,\"Two\"\r\n"},
      {"C", "T1 \"One\"\r\nT2 \"Two\"", "T1,\"\"One\"\"\r\nT2,\"\"Two\"\"\r\n"},
      {"D", "\"T1\",\"One\"\r\n\"T2\",\"Two\"", "T1,\"One\"\r\nT2,\"Two\"\r\n"},
      {"E", "\"T1\",One\r\n\"T2\",Two", "T1,\"One\"\r\nT2,\"Two\"\r\n"},
      {"F", "  T1 .. One\r\n  T2 .. Two", "T1,\"One\"\r\nT2,\"Two\"\r\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.layout);
    write_file(folder_ / "in.lst", c.list);
    const Outcome run = run_quillon(folder_, {c.layout, "in.lst", "out.eco"});
    EXPECT_EQ(run.console,
              console_text(kBanner + "Conversion successfully\n2 Areas written to Output File\n"));
    EXPECT_EQ(run.exit_code, 0);
    EXPECT_EQ(read_file(folder_ / "out.eco"), c.output);
  }
}

// A gibibyte on one line without LF streams through in pieces of 998 bytes, in the memory a
// run takes for nothing at all.
TEST_F(EndToEnd, HugeLineStreamsInConstantMemory) {
  constexpr std::uint64_t kSize = std::uint64_t{1} << 30;
  constexpr std::uint64_t kPieces = (kSize + 997) / 998;
#ifdef _WIN32
  // No path names a pipe there, so the line is a file.
  {
    std::ofstream huge(folder_ / "huge.lst", std::ios::binary);
    const std::string block(1 << 20, 'x');
    for (std::uint64_t written = 0; written < kSize; written += block.size()) huge << block;
  }
  const Outcome run = run_quillon(folder_, {"F", "huge.lst", "out.eco"});
#else
  pid_t writer = 0;
  const int input = stream_of('x', kSize, writer);
  ASSERT_GE(input, 0);
  const Outcome run = run_quillon(folder_, {"F", "/dev/stdin", "out.eco"}, input);
  close(input);
  waitpid(writer, nullptr, 0);
#endif

  EXPECT_EQ(run.console, console_text(kBanner + "Conversion successfully\n" +
                                      std::to_string(kPieces) + " Areas written to Output File\n"));
  EXPECT_EQ(run.exit_code, 0);
  // Each piece is a line led by no marker: an empty tag and the default description.
  const std::string line = ",\"Not available\"\r\n";
  EXPECT_EQ(fs::file_size(folder_ / "out.eco"), kPieces * line.size());
#ifndef QUILLON_SANITIZED
  const Outcome idle = run_quillon(folder_, {});
  EXPECT_LT(run.peak_kib, idle.peak_kib + 2048) << "a run for nothing takes " << idle.peak_kib;
#endif
}

// The blocks of example text in a document: between lines "```..." and "```" in Markdown (indented
// alike inside a list item, the indentation dropped), between ".EX" and ".EE" in a manual page.
std::vector<std::string> example_blocks(const std::string& text, std::string_view open,
                                        std::string_view close) {
  std::vector<std::string> blocks;
  std::istringstream lines(text);
  std::string line;
  std::optional<std::string> block;
  std::size_t indent = 0;
  while (std::getline(lines, line)) {
    const std::size_t first = std::min(line.find_first_not_of(' '), line.size());
    const std::string_view unindented = std::string_view(line).substr(first);
    if (!block && unindented.substr(0, open.size()) == open) {
      block.emplace();
      indent = first;
    } else if (block && unindented == close && first == indent) {
      if (!block->empty()) block->pop_back();  // the last line's LF
      blocks.push_back(*block);
      block.reset();
    } else if (block) {
      *block += line.substr(std::min(indent, first)) + "\n";
    }
  }
  return blocks;
}

std::string without_cr(std::string text) {
  std::erase(text, '\r');
  return text;
}

// The lists and outputs that the manual page shows (every layout's) and the README shows (layout
// A's) are the bundled examples, which the test above holds to the program; every command they
// show ("$ " and a line), with the console text after it, is run here in a folder holding the
// examples: a plain call of quillon directly, anything else (a pipe, a loop) through the shell,
// where there is one.
TEST_F(EndToEnd, DocumentedExamples) {
  const fs::path source = fs::absolute(QUILLON_SOURCE_DIR);
  const struct {
    const char* name;
    std::vector<std::string> blocks;
    std::string_view layouts;  // whose example it shows
  } documents[] = {
      {"README.md", example_blocks(read_file(source / "README.md"), "```", "```"), "a"},
      {"docs/quillon.1", example_blocks(read_file(source / "docs/quillon.1"), ".EX", ".EE"),
       "abcdef"},
  };
  for (const auto& document : documents) {
    SCOPED_TRACE(document.name);
    const auto shows = [&](const std::string& text) {
      return std::find(document.blocks.begin(), document.blocks.end(), text) !=
             document.blocks.end();
    };
    for (const char layout : document.layouts) {
      const fs::path example = source / "examples" / (std::string("layout-") + layout);
      std::string list = without_cr(read_file(example.string() + ".lst"));
      std::string output = without_cr(read_file(example.string() + ".eco"));
      list.pop_back();
      output.pop_back();
      EXPECT_TRUE(shows(list)) << "the list of layout " << layout;
      EXPECT_TRUE(shows(output)) << "the output of layout " << layout;
    }
    int commands = 0;
    for (const std::string& block : document.blocks) {
      if (block.rfind("$ ", 0) != 0) continue;
      SCOPED_TRACE(block);
      const std::size_t end_of_command = std::min(block.find('\n'), block.size());
      const std::string command = block.substr(2, end_of_command - 2);
      const std::string console =
          end_of_command < block.size() ? block.substr(end_of_command + 1) + "\n" : "";
      fs::remove_all(folder_);
      fs::create_directory(folder_);
      for (const auto& entry : fs::directory_iterator(source / "examples")) {
        fs::copy_file(entry.path(), folder_ / entry.path().filename());
      }
      Outcome run;
      if (command.rfind("quillon ", 0) == 0 &&
          command.find_first_of("<>|;&$\"'") == std::string::npos) {
        std::istringstream words(command);
        std::vector<std::string> args;
        for (std::string word; words >> word;) args.push_back(word);
        args.erase(args.begin());  // the program's name
        run = run_quillon(folder_, args);
      } else {
#ifdef _WIN32
        continue;  // no shell to run it with
#else
        run = run_shell(folder_, command);
#endif
      }
      ++commands;
      EXPECT_EQ(run.console, console_text(console));
      EXPECT_EQ(run.exit_code, 0);
    }
    EXPECT_GT(commands, 0);
  }
}

}  // namespace
