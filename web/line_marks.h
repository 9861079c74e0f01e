#pragma once

// The page's view of a list in one layout: every line as the line source hands it out, what the
// layout does with it, and the probe's doubts about it, kept for the page to show.

#include <cstdint>
#include <vector>

#include "reader/record_reader.h"

namespace quillon {

/// What the layout does with a line: the low bits one of these, the flags above them.
enum LineMark : std::uint8_t {
  kPassedOver = 0,
  kTagLine = 1,       // layout B: the tag of the area the next line describes
  kArea = 2,          // the line makes an area: one record written
  kBreaks = 3,        // the format error: the conversion stops here
  kNotReached = 4,    // after the format error: the conversion never reads it
  kCutAtZero = 0x10,  // a zero byte ended the line's text
  kPiece = 0x20,      // a piece of a line over the limit
};

struct LineMarks {
  std::vector<char> text;             // the lines, one after another, each with its LF if any
  std::vector<std::uint32_t> ends;    // where each line ends in `text`
  std::vector<std::uint8_t> marks;    // a LineMark for each line
  std::vector<std::uint32_t> doubts;  // the probe's doubts about each line (probe_view.h)
  /// The line number of the format error the end of the list makes (layout B: a tag line with
  /// no description after it), or 0.
  std::int64_t end_error_line = 0;
  bool read_failed = false;
};

/// Reads the list in the file `path` in `format` and fills `marks`. Returns false when the file
/// cannot be opened.
bool mark_lines(const char* path, InputFormat format, LineMarks& marks);

}  // namespace quillon
