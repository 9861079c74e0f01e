#pragma once

// The record reader: turns the lines of an echo list into area records, one per call, under the
// rules of the selected input layout.

#include <algorithm>
#include <array>
#include <string_view>

#include "reader/area_record.h"
#include "reader/layouts.h"
#include "reader/line_source.h"

namespace quillon {

/// One layout's reading of a list, line by line, apart from where the lines come from: the
/// record reader below feeds it from its line source, and quillon-probe feeds the same lines to
/// all six layouts in one pass.
struct LayoutReader {
  InputFormat format = InputFormat::None;
  AreaRecord record;
  /// Layout B, after a tag line: the line after it must be the description.
  bool description_due = false;
  /// Layout B keeps its tag here while it reads the description line after it.
  std::array<char, kLineLimit> tag_store{};
};

/// Takes the next line of the list, as the line source hands it out, under layout `kFormat`,
/// which layout.format names: for a loop built for one layout, which inlines it. After
/// FormatError, give it no more lines.
template <InputFormat kFormat>
LineEffect take_line_in(LayoutReader& layout, std::string_view line) {
  if constexpr (kFormat != InputFormat::B) {
    return read_line<kFormat>(line, layout.record);
  } else {
    // Layout B reads two lines a record: a tag line, and the description line after it.
    std::string_view field;
    const LineEffect effect = read_line_b(line, layout.description_due, field);
    switch (effect) {
      case LineEffect::TagLine:
        // Reading the next line may move the buffer under the tag, so it is kept apart.
        std::copy(field.begin(), field.end(), layout.tag_store.begin());
        layout.record.areatag = std::string_view(layout.tag_store.data(), field.size());
        layout.description_due = true;
        break;
      case LineEffect::Record:
        layout.record.areadescription = field;
        layout.description_due = false;
        break;
      case LineEffect::FormatError:
        layout.description_due = false;
        break;
      case LineEffect::PassedOver:
        break;
    }
    return effect;
  }
}

/// take_line_in under layout.format, chosen as the program runs.
LineEffect take_line(LayoutReader& layout, std::string_view line);

/// The result once the list has no more lines: EndOfInput, or FormatError when layout B still
/// waits for the description of its last tag (and EndOfInput after that).
ReadResult end_of_lines(LayoutReader& layout);

/// A layout reader with the line source it reads from.
struct RecordReader : LayoutReader {
  LineSource lines;
};

/// The layout a command-line argument names: one letter A to F, either case; else None.
InputFormat select_format(std::string_view argument);

/// Reads as many lines as the next result needs. After anything but Record, call no more.
ReadResult read_next_record(RecordReader& reader);

}  // namespace quillon
