/*
 * Runs the command from its arguments to its exit status. run_probe() parses them, opens the list
 * or standard input, and has probe_lines() pull the bytes in through read_list(), which also keeps
 * the opening bytes and any read error in a ListInput. The encoding can be told only after that
 * pass; then decide() weighs the findings, and either a lone letter or the full report goes to
 * standard output. Failures go to standard error, and each path ends in std::exit.
 */
#include "probe/probe_command.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>

#include "platform/files.h"
#include "probe/probe.h"
#include "probe/verdict.h"

namespace quillon {

namespace {

// The statuses listed here must stay in step with probe_exit_code(), except 1, which run_probe()
// gives itself.
constexpr const char* kUsage =
    "Usage: quillon-probe [-q] LIST\n"
    "Tells which layout (A to F) an echo list is in, and what converting it with quillon in\n"
    "each layout would drop or invent. LIST is a file, or - for standard input.\n"
    "\n"
    "  -q, --quiet    print the letter of the layout alone when it converts the whole list\n"
    "  -h, --help     print this help and exit\n"
    "      --version  print the version and exit\n"
    "\n"
    "Exit status: 0 the layout named converts the whole list, and nothing says it loses or\n"
    "invents anything; 1 wrong usage; 2 no layout fits (or no echo list); 3 the list cannot\n"
    "be read; 4 the layout named converts it, with doubts; 5 a line breaks the layout named;\n"
    "6 two layouts fit alike.\n";

constexpr const char* kVersion = "quillon-probe 1.1\n";

enum class Usage { Probe, Help, Version, Wrong };

struct Command {
  Usage usage = Usage::Wrong;
  bool quiet = false;
  const char* list = nullptr;
};

// The usage stays Wrong until the loop has ended with a list in hand, so an early return after an
// error, or no argument at all, needs no further marking. Help and version return at once,
// whatever follows them.
Command parse(int argc, char** argv) {
  Command command;
  bool options_end = false;
  for (int i = 1; i < argc; ++i) {
    const std::string_view arg = argv[i];
    if (!options_end && arg == "--") {
      // From here on a leading dash is plain text: `-- -q` probes a file called -q.
      options_end = true;
    } else if (!options_end && (arg == "-q" || arg == "--quiet")) {
      command.quiet = true;
    } else if (!options_end && (arg == "-h" || arg == "--help")) {
      command.usage = Usage::Help;
      return command;
    } else if (!options_end && arg == "--version") {
      command.usage = Usage::Version;
      // The size test lets a lone "-" through to be taken as the list, and keeps front() off an
      // empty argument.
      return command;
    } else if (!options_end && arg.size() > 1 && arg.front() == '-') {
      std::fprintf(stderr, "quillon-probe: unknown option %s\n", argv[i]);
      return command;
    } else if (command.list != nullptr) {
      std::fprintf(stderr, "quillon-probe: one list at a time\n");
      return command;
    } else {
      command.list = argv[i];
    }
  }
  if (command.list != nullptr) command.usage = Usage::Probe;
  return command;
}

// Reads the list through the descriptor, and keeps its first bytes, which tell whether it
// opened with a byte-order mark.
struct ListInput {
  // Stays negative when opening fails, which run_probe() tests before any read.
  int fd = -1;
  unsigned char first[3] = {};
  // Stays below 3 when the whole list is shorter than that.
  std::size_t first_count = 0;
  int read_error = 0;  // errno of a failed read
};

// The line source calls this for each block, with the ListInput as its context.
std::ptrdiff_t read_list(void* context, char* buffer, std::size_t size) {
  ListInput& input = *static_cast<ListInput*>(context);
  const std::ptrdiff_t count = read_from_fd(&input.fd, buffer, size);
  // Saved at once, since later library calls may change errno before the failure is reported.
  if (count < 0) input.read_error = errno;
  // first_count carries over between calls, so short reads still fill the array: one of 1 byte and
  // then one of 4 store 1 and 2 bytes. A count of 0 or below stores nothing.
  for (std::ptrdiff_t i = 0; i < count && input.first_count < sizeof input.first; ++i) {
    input.first[input.first_count++] = static_cast<unsigned char>(buffer[i]);
  }
  return count;
}

// One static buffer serves the process, so only one line source at a time may be open on it.
alignas(64) char input_buffer[line_source_buffer_size(kDefaultBlockSize)];

// std::int64_t may be long on some platforms, while %lld demands long long.
long long number(std::int64_t value) {
  return static_cast<long long>(value);
}

// Finishes a line the caller has begun, and expects a count above 0. The count can exceed the
// numbers kept: with 7 lines found, 5 are printed and ", ..." stands for the rest.
void print_lines(const FoundLines& found) {
  const std::size_t shown =
      std::min<std::size_t>(static_cast<std::size_t>(found.count), kShownLines);
  std::printf(shown == 1 ? ": line" : ": lines");
  for (std::size_t i = 0; i < shown; ++i) {
    std::printf("%s %lld", i == 0 ? "" : ",", number(found.first[i]));
  }
  std::printf(found.count > static_cast<std::int64_t>(shown) ? ", ...\n" : "\n");
}

void print_report(const char* name, const ListFindings& findings, bool big_endian,
                  const Verdict& verdict) {
  std::printf("%s: %lld lines, %s\n\n", name, number(findings.lines),
              encoding_text(findings.encoding, big_endian));
  std::printf("layout  conversion                  areas  passed over  doubtful\n");
  for (std::size_t i = 0; i < kLayoutCount; ++i) {
    const LayoutFindings& found = findings.layouts[i];
    std::string end = "converts";
    if (found.end == ReadResult::FormatError) {
      end = "format error in line " + std::to_string(found.error_line);
    } else if (found.end == ReadResult::ReadError) {
      end = "read error";
    }
    // The widths here match the heading printed above; change both together.
    std::printf("%c       %-26s %6lld %12lld %9lld\n", static_cast<char>(kLayouts[i]), end.c_str(),
                number(found.areas), number(found.passed_over), number(found.doubtful));
  }

  std::printf("\n");
  bool any = false;
  if (findings.zero_bytes.count > 0) {
    std::printf("list: %lld lines cut short by a zero byte", number(findings.zero_bytes.count));
    print_lines(findings.zero_bytes);
    any = true;
  }
  if (findings.control_bytes > 0) {
    std::printf("list: %llu control bytes in its first %llu bytes\n",
                static_cast<unsigned long long>(findings.control_bytes),
                static_cast<unsigned long long>(findings.sampled_bytes));
    any = true;
  }
  for (std::size_t i = 0; i < kLayoutCount; ++i) {
    const LayoutFindings& found = findings.layouts[i];
    // The index doubles as the value of the Doubt, so doubts must be filled in the enum's order.
    for (std::size_t kind = 0; kind < kDoubtKinds; ++kind) {
      if (found.doubts[kind].count == 0) continue;
      std::printf("%c: %lld x %s", static_cast<char>(kLayouts[i]), number(found.doubts[kind].count),
                  std::string(doubt_text(static_cast<Doubt>(kind))).c_str());
      print_lines(found.doubts[kind]);
      any = true;
    }
  }
  if (!any) std::printf("no doubts\n");
  std::printf("\n");

  switch (verdict.kind) {
    case VerdictKind::Named:
    case VerdictKind::Doubtful: {
      // decide() returns Doubtful without naming a layout when at least half the lines hold a lone
      // CR.
      if (verdict.layout == InputFormat::None) {
        std::printf("no layout named: %s\n", verdict.reason.c_str());
        return;
      }
      std::printf("likely layout: %c", static_cast<char>(verdict.layout));
      std::string same;
      for (std::size_t i = 0; i < kLayoutCount; ++i) {
        // Bit i stands for kLayouts[i], so a mask of 0b1100 gives "C and D". decide() has already
        // cleared the bit of the named layout itself.
        if ((verdict.same_output & (1 << i)) == 0) continue;
        if (!same.empty()) same += " and ";
        same += static_cast<char>(kLayouts[i]);
      }
      if (!same.empty()) {
        // The length of the text tells one letter (size 1) from several ("C and D", size 7).
        std::printf(" (%s %s the same output)", same.c_str(), same.size() > 1 ? "give" : "gives");
      }
      if (!verdict.reason.empty()) std::printf(", %s", verdict.reason.c_str());
      std::printf("\n");
      return;
    }
    case VerdictKind::Broken:
      std::printf("likely layout: %c, %s\n", static_cast<char>(verdict.layout),
                  verdict.reason.c_str());
      return;
    case VerdictKind::Ambiguous:
      std::printf("ambiguous: %c or %c: %s\n", static_cast<char>(verdict.layout),
                  static_cast<char>(verdict.other), verdict.reason.c_str());
      return;
    case VerdictKind::NoneFits:
      std::printf("no layout fits: %s\n", verdict.reason.c_str());
      return;
    case VerdictKind::Unreadable:
      std::printf("no verdict: %s\n", verdict.reason.c_str());
      return;
  }
}

// The reason of a failure, as the system tells it.
const char* reason_text(int error) {
  return std::strerror(error);
}

}  // namespace

void run_probe(int argc, char** argv) {
  const Command command = parse(argc, argv);
  switch (command.usage) {
    case Usage::Help:
      std::fputs(kUsage, stdout);
      // Flushed by hand because std::exit would flush too, but could not turn a failed write into
      // status 1.
      std::exit(std::fflush(stdout) == 0 ? 0 : 1);
    case Usage::Version:
      std::fputs(kVersion, stdout);
      std::exit(std::fflush(stdout) == 0 ? 0 : 1);
    case Usage::Wrong:
      std::fputs(kUsage, stderr);
      std::exit(1);
    case Usage::Probe:
      break;
  }

  const std::string_view name = command.list;
  ListInput input;
  // Cleared so that a value left by an earlier call is not taken for the reason of a failed open.
  errno = 0;
  input.fd = name == "-" ? standard_input_list() : open_list_file(command.list);
  if (input.fd < 0) {
    // A directory opens, and is refused without an error of the system's.
    const int error = errno != 0 ? errno : EISDIR;
    std::fprintf(stderr, "quillon-probe: cannot open %s for reading: %s\n",
                 name == "-" ? "standard input" : command.list, reason_text(error));
    std::exit(probe_exit_code(VerdictKind::Unreadable));
  }
  LineSource lines;
  // The source keeps reading through &input, so input has to outlive the pass.
  open_line_source(lines, read_list, &input, input_buffer);
  ListFindings findings;
  probe_lines(lines, findings);
  // Has to follow probe_lines(): input.first is filled only as the list is read.
  findings.encoding = encoding_of(lines, input.first, input.first_count);
  // Standard input was not opened as a file here, so it is left open.
  if (name != "-") close_file(input.fd);

  const Verdict verdict = decide(findings);
  if (verdict.kind == VerdictKind::Unreadable) {
    std::fprintf(stderr, "quillon-probe: cannot read %s: %s\n",
                 name == "-" ? "standard input" : command.list,
                 reason_text(input.read_error != 0 ? input.read_error : EIO));
    std::exit(probe_exit_code(verdict.kind));
  }
  if (command.quiet) {
    // Other verdicts print nothing in quiet mode and show only in the exit status. A Doubtful
    // verdict without a layout has no letter to print either.
    if ((verdict.kind == VerdictKind::Named || verdict.kind == VerdictKind::Doubtful) &&
        verdict.layout != InputFormat::None) {
      std::printf("%c\n", static_cast<char>(verdict.layout));
    }
  } else {
    print_report(name == "-" ? "standard input" : command.list, findings, lines.utf16.big_endian,
                 verdict);
  }
  // A report that could not be written is no verdict.
  if (std::fflush(stdout) != 0) {
    std::fprintf(stderr, "quillon-probe: cannot write the report: %s\n", reason_text(errno));
    std::exit(1);
  }
  std::exit(probe_exit_code(verdict.kind));
}

}  // namespace quillon
