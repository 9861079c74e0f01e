/*
 * Pulls lines from the line source and feeds them to the selected layout until one completes a
 * record or fails, or the input ends. What a layout must remember between lines stays in the
 * reader, so the end of the input can tell a complete list from one that stops after a tag. A
 * layout other than None must be set before the first line is taken.
 */
#include "reader/record_reader.h"

#include <cassert>

#include "reader/layouts.h"

namespace quillon {

InputFormat select_format(std::string_view argument) {
  if (argument.size() != 1) return InputFormat::None;
  char letter = argument.front();
  if (letter >= 'a' && letter <= 'z') letter = static_cast<char>(letter - 'a' + 'A');
  if (letter < 'A' || letter > 'F') return InputFormat::None;
  // The cast relies on the enumerators having the capital letters' codes: 'b' becomes 'B', then
  // InputFormat::B.
  return static_cast<InputFormat>(letter);
}

LineEffect take_line(LayoutReader& layout, std::string_view line) {
  switch (layout.format) {
    case InputFormat::A:
      return read_line<InputFormat::A>(line, layout.record);
    case InputFormat::B:
      return take_line_in<InputFormat::B>(layout, line);
    case InputFormat::C:
      return read_line<InputFormat::C>(line, layout.record);
    case InputFormat::D:
      return read_line<InputFormat::D>(line, layout.record);
    case InputFormat::E:
      return read_line<InputFormat::E>(line, layout.record);
    case InputFormat::F:
      return read_line<InputFormat::F>(line, layout.record);
    case InputFormat::None:
      break;
  }
  // A layout is selected before the first line; None never reaches here.
  assert(false && "take_line needs a selected layout");
  return LineEffect::FormatError;
}

ReadResult end_of_lines(LayoutReader& layout) {
  // The read that found the end counts as the line the description should have been.
  const bool description_due = layout.description_due;
  layout.description_due = false;
  return description_due ? ReadResult::FormatError : ReadResult::EndOfInput;
}

ReadResult read_next_record(RecordReader& reader) {
  // Reset once a call, not once a line: the tag that layout B stores must still be there when its
  // description line arrives.
  reader.record = AreaRecord{};
  std::string_view line;
  for (;;) {
    const LineStatus status = next_input_line(reader.lines, line);
    if (status == LineStatus::ReadError) return ReadResult::ReadError;
    if (status == LineStatus::EndOfInput) return end_of_lines(reader);
    switch (take_line(reader, line)) {
      case LineEffect::PassedOver:
      case LineEffect::TagLine:
        continue;
      case LineEffect::Record:
        return ReadResult::Record;
      case LineEffect::FormatError:
        return ReadResult::FormatError;
    }
  }
}

}  // namespace quillon
