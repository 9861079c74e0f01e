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

struct RecordReader {
  InputFormat format = InputFormat::None;
  LineSource lines;
  AreaRecord record;
  /// Layout B keeps its tag here while it reads the description line after it.
  std::array<char, kLineLimit> tag_store{};
};

/// The layout a command-line argument names: one letter A to F, either case; else None.
InputFormat select_format(std::string_view argument);

/// Reads as many lines as the next result needs. After anything but Record, call no more.
ReadResult read_next_record(RecordReader& reader);

}  // namespace quillon
