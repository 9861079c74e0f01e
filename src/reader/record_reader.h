#pragma once

// The record reader: turns the lines of an echo list into area records, one per call, under the
// rules of the selected input layout.

#include <array>
#include <string_view>

#include "reader/line_source.h"

namespace quillon {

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

/// One area entry. Both fields are views that stay valid until the next read_next_record call.
/// Neither ever holds an LF: each is cut from one line, whose only LF is its last byte, and every
/// layout either stops the field before that LF or cuts it off.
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

/// What one line is to a layout.
enum class LineEffect {
  PassedOver,   // it holds no record: short, blank, a one-byte first word, not a tag line in B
  TagLine,      // layout B: it names the tag; the description line must follow
  Record,       // record holds the area it makes
  FormatError,  // it does not fit the layout
};

/// Takes the next line of the list, as the line source hands it out, under layout.format.
/// After FormatError, give it no more lines.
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
