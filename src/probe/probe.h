#pragma once

// quillon-probe's one pass over a list: every line, as the converter's line source hands it out,
// goes to a reader of each of the six layouts, with the converter's rules; what each would
// convert, where it would stop, and what about its records is doubtful is gathered here.

#include <array>
#include <cstddef>
#include <cstdint>
#include <iterator>
#include <string>
#include <string_view>

#include "probe/doubts.h"
#include "reader/line_source.h"
#include "reader/record_reader.h"

namespace quillon {

inline constexpr std::size_t kLayoutCount = std::size(kLayouts);

/// The index of a layout in kLayouts.
constexpr std::size_t layout_index(InputFormat format) {
  return static_cast<std::size_t>(static_cast<char>(format) - 'A');
}

/// The bytes of text at the start of a list where its control bytes are counted.
inline constexpr std::uint64_t kControlSample = 64 * 1024;

/// How many line numbers the findings keep of each kind.
inline constexpr std::size_t kShownLines = 5;

/// Lines found for one kind of finding: how many, and the numbers of the first few.
struct FoundLines {
  std::int64_t count = 0;
  std::array<std::int64_t, kShownLines> first{};
};

void add_line(FoundLines& found, std::int64_t line_number);

struct LayoutFindings {
  /// How a conversion in this layout would end: EndOfInput (it converts), FormatError in
  /// error_line, for the reason `why`, or ReadError.
  ReadResult end = ReadResult::EndOfInput;
  std::int64_t error_line = 0;
  std::string_view why;
  /// What the conversion writes and passes over, up to its end: its areas, and those with at
  /// least one doubt, and the doubts about them and about the lines it passes over.
  std::int64_t areas = 0;
  std::int64_t passed_over = 0;
  std::int64_t doubtful = 0;
  std::array<FoundLines, kDoubtKinds> doubts{};
  /// The whole list as this layout reads it on past each line that breaks it (that line passed
  /// over), which the verdict weighs: its records, those with a doubt, the weight of all the
  /// doubts, and the lines that break it. A layout broken by too many lines for a list in it
  /// gives up: then these count only what it read before.
  std::int64_t records = 0;
  std::int64_t doubtful_records = 0;
  double weight = 0;
  std::int64_t breaks = 0;
  bool given_up = false;
  /// The first record, as its output line shows it (without the line end).
  std::string first_record;
};

/// How the list's bytes were taken.
enum class ListEncoding { Plain, Utf8Mark, Utf16Mark, Utf16Unmarked };

/// Where the outputs of two converting layouts part: the line of the first record where they
/// differ (0 while they do not), and that record in each, as its output line shows it.
struct Difference {
  std::int64_t line = 0;
  std::array<std::string, 2> records;
};

struct ListFindings {
  std::array<LayoutFindings, kLayoutCount> layouts{};
  /// For each layout, the layouts (bit N for kLayouts[N]) whose output equals its own: the same
  /// records from the same lines.
  std::array<std::uint8_t, kLayoutCount> same_output{};
  /// For two layouts that read a record a line (all but B), indexed by the first one's index,
  /// then the second's: where their outputs part.
  std::array<std::array<Difference, kLayoutCount>, kLayoutCount> differences{};
  ListEncoding encoding = ListEncoding::Plain;
  std::int64_t lines = 0;
  std::uint64_t bytes = 0;  // of the lines' text, after the text-mode rules
  /// Control bytes (but white space, and an escape that opens a colour code) among the first
  /// kControlSample bytes of text or so, the sampled_bytes of the sampled_lines that hold
  /// them, and how many of those lines hold one.
  std::uint64_t control_bytes = 0;
  std::uint64_t sampled_bytes = 0;
  std::int64_t sampled_lines = 0;
  std::int64_t control_lines = 0;
  FoundLines zero_bytes;  // lines whose text a zero byte ended
  /// Lines that hold a CR that is no part of a CR LF: a list whose lines end in CR alone.
  std::int64_t carriage_return_lines = 0;
  bool read_failed = false;
};

/// Reads every line of `lines`, which is open on the list and read from its start, and fills
/// `findings` (all but its encoding).
void probe_lines(LineSource& lines, ListFindings& findings);

/// How the list was taken, from the line source that read it and the list's first raw bytes,
/// `first_count` of them (at most 3), which tell a byte-order mark from none.
ListEncoding encoding_of(const LineSource& lines, const unsigned char* first_bytes,
                         std::size_t first_count);

/// How the report names an encoding; `big_endian` tells the byte order of UTF-16.
const char* encoding_text(ListEncoding encoding, bool big_endian);

}  // namespace quillon
