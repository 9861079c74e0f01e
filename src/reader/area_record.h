#pragma once

// What the reader hands out and the rest of the program reads: the layout selected, one area
// entry, and what reading a line or a record came to.

#include <cstddef>
#include <string_view>

namespace quillon {

/// The longest line the line source hands out, its LF included; no field is longer.
inline constexpr std::size_t kLineLimit = 998;

/// The selected input layout, one letter; a space stands for no selection.
enum class InputFormat : char {
  None = ' ',
  A = 'A',
  B = 'B',
  C = 'C',
  D = 'D',
  E = 'E',
  F = 'F',
};

/// Every layout, in the order of their letters.
inline constexpr InputFormat kLayouts[] = {InputFormat::A, InputFormat::B, InputFormat::C,
                                           InputFormat::D, InputFormat::E, InputFormat::F};

/// One area entry. Both fields are views that stay valid until the next line is read. Neither
/// ever holds an LF: each is cut from one line, whose only LF is its last byte, and every layout
/// either stops the field before that LF or cuts it off.
struct AreaRecord {
  std::string_view areatag;
  std::string_view areadescription;
};

enum class ReadResult {
  Record,       // record holds the next area
  EndOfInput,   // the input is exhausted
  FormatError,  // a line does not fit the layout; the line source's line_counter names it
  ReadError,    // reading the input failed
};

/// What one line is to a layout.
enum class LineEffect {
  PassedOver,   // it holds no record: short, blank, a one-byte first word, not a tag line in B
  TagLine,      // layout B: it names the tag; the description line must follow
  Record,       // record holds the area it makes
  FormatError,  // it does not fit the layout
};

}  // namespace quillon
