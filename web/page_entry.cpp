// The page's WebAssembly module: the converter's and the probe's own runs, by name, and what the
// page asks of a list besides (the probe's findings, the marks of its lines).
//
//   main("quillon", FORMAT, INPUTFILE, OUTPUTFILE)   the converter, as on the command line
//   main("quillon-probe", ARGS...)                   the probe, as on the command line
//
// Each run ends by exit(), which the module turns into the run's exit status.

#include <cstdint>
#include <cstring>
#include <string>

#include "driver/conversion.h"
#include "probe/probe_command.h"
#include "web/line_marks.h"
#include "web/probe_view.h"

namespace {

std::string facts;
quillon::LineMarks marks;
// What page_marks hands back: eight 32-bit words (see page_marks).
std::uint32_t marks_view[8];

std::uint32_t address_of(const void* data) {
  return static_cast<std::uint32_t>(reinterpret_cast<std::uintptr_t>(data));
}

}  // namespace

int main(int argc, char** argv) {
  // The first argument names the program; the rest are its command line, its name first.
  if (argc >= 2 && std::strcmp(argv[1], "quillon") == 0)
    quillon::run_conversion(argc - 1, argv + 1);
  if (argc >= 2 && std::strcmp(argv[1], "quillon-probe") == 0)
    quillon::run_probe(argc - 1, argv + 1);
  return 1;
}

extern "C" {

/// The probe's findings on the list in `path`, as JSON (web/probe_view.h); valid until the next
/// call.
const char* page_probe_facts(const char* path) {
  facts = quillon::probe_facts(path);
  return facts.c_str();
}

/// Marks the lines of the list in `path` in layout `letter`. Returns the address of eight words:
/// the line count, the text's address and size, the addresses of the line ends, the marks and
/// the doubts, the format error the end of the list makes (or 0), and 1 when reading failed; or
/// 0 when the list cannot be opened. Valid until the next call or page_release.
const std::uint32_t* page_marks(const char* path, char letter) {
  const quillon::InputFormat format = quillon::select_format(std::string_view(&letter, 1));
  if (format == quillon::InputFormat::None || !quillon::mark_lines(path, format, marks)) {
    return nullptr;
  }
  marks_view[0] = static_cast<std::uint32_t>(marks.ends.size());
  marks_view[1] = address_of(marks.text.data());
  marks_view[2] = static_cast<std::uint32_t>(marks.text.size());
  marks_view[3] = address_of(marks.ends.data());
  marks_view[4] = address_of(marks.marks.data());
  marks_view[5] = address_of(marks.doubts.data());
  marks_view[6] = static_cast<std::uint32_t>(marks.end_error_line);
  marks_view[7] = marks.read_failed ? 1 : 0;
  return marks_view;
}

/// Gives back the memory of the last marks.
void page_release() {
  marks = quillon::LineMarks{};
}

}  // extern "C"
