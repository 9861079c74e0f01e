#include "reader/record_reader.h"

#include <algorithm>
#include <cassert>

#include "reader/layouts.h"

namespace quillon {

namespace {

ReadResult ended(LineStatus status) {
  return status == LineStatus::ReadError ? ReadResult::ReadError : ReadResult::EndOfInput;
}

// Takes lines until one may hold a record.
LineStatus next_candidate_line(LineSource& lines, std::string_view& line) {
  for (;;) {
    const LineStatus status = next_input_line(lines, line);
    if (status != LineStatus::Line || may_hold_record(line)) return status;
  }
}

// Layout B reads two lines a record: a tag line, and the description line after it.
ReadResult read_layout_b(RecordReader& reader) {
  AreaRecord& record = reader.record;
  std::string_view line;
  std::string_view tag;
  for (;;) {
    const LineStatus status = next_input_line(reader.lines, line);
    if (status != LineStatus::Line) return ended(status);
    if (read_tag_line_b(line, tag)) break;
  }
  // Reading the next line may move the buffer under the tag, so it is kept apart.
  std::copy(tag.begin(), tag.end(), reader.tag_store.begin());
  record.areatag = std::string_view(reader.tag_store.data(), tag.size());

  const LineStatus status = next_input_line(reader.lines, line);
  if (status == LineStatus::ReadError) return ReadResult::ReadError;
  if (status == LineStatus::EndOfInput) return ReadResult::FormatError;
  if (!read_description_line_b(line, record.areadescription)) return ReadResult::FormatError;
  return ReadResult::Record;
}

}  // namespace

InputFormat select_format(std::string_view argument) {
  if (argument.size() != 1) return InputFormat::None;
  char letter = argument.front();
  if (letter >= 'a' && letter <= 'z') letter = static_cast<char>(letter - 'a' + 'A');
  if (letter < 'A' || letter > 'F') return InputFormat::None;
  return static_cast<InputFormat>(letter);
}

ReadResult read_next_record(RecordReader& reader) {
  reader.record = AreaRecord{};
  if (reader.format == InputFormat::B) return read_layout_b(reader);

  std::string_view line;
  const LineStatus status = next_candidate_line(reader.lines, line);
  if (status != LineStatus::Line) return ended(status);
  switch (reader.format) {
    case InputFormat::A:
      return read_layout_a(line, reader.record);
    case InputFormat::C:
      return read_layout_c(line, reader.record);
    case InputFormat::D:
      return read_layout_d(line, reader.record);
    case InputFormat::E:
      return read_layout_e(line, reader.record);
    case InputFormat::F:
      return read_layout_f(line, reader.record);
    case InputFormat::B:
    case InputFormat::None:
      break;
  }
  // The driver selects a layout before the first call; None never reaches here.
  assert(false && "read_next_record needs a selected layout");
  return ReadResult::FormatError;
}

}  // namespace quillon
