#include "reader/record_reader.h"

#include <algorithm>
#include <cassert>

#include "reader/layouts.h"

namespace quillon {

namespace {

LineEffect effect_of(ReadResult result) {
  return result == ReadResult::Record ? LineEffect::Record : LineEffect::FormatError;
}

// Layout B reads two lines a record: a tag line, and the description line after it.
LineEffect take_line_b(LayoutReader& layout, std::string_view line) {
  if (layout.description_due) {
    layout.description_due = false;
    if (!read_description_line_b(line, layout.record.areadescription)) {
      return LineEffect::FormatError;
    }
    return LineEffect::Record;
  }
  std::string_view tag;
  if (!read_tag_line_b(line, tag)) return LineEffect::PassedOver;
  // Reading the next line may move the buffer under the tag, so it is kept apart.
  std::copy(tag.begin(), tag.end(), layout.tag_store.begin());
  layout.record.areatag = std::string_view(layout.tag_store.data(), tag.size());
  layout.description_due = true;
  return LineEffect::TagLine;
}

}  // namespace

InputFormat select_format(std::string_view argument) {
  if (argument.size() != 1) return InputFormat::None;
  char letter = argument.front();
  if (letter >= 'a' && letter <= 'z') letter = static_cast<char>(letter - 'a' + 'A');
  if (letter < 'A' || letter > 'F') return InputFormat::None;
  return static_cast<InputFormat>(letter);
}

LineEffect take_line(LayoutReader& layout, std::string_view line) {
  if (layout.format == InputFormat::B) return take_line_b(layout, line);
  // Every other layout reads candidate lines alone; the rest are passed over.
  if (!may_hold_record(line)) return LineEffect::PassedOver;
  switch (layout.format) {
    case InputFormat::A:
      return effect_of(read_layout_a(line, layout.record));
    case InputFormat::C:
      return effect_of(read_layout_c(line, layout.record));
    case InputFormat::D:
      return effect_of(read_layout_d(line, layout.record));
    case InputFormat::E:
      return effect_of(read_layout_e(line, layout.record));
    case InputFormat::F:
      return effect_of(read_layout_f(line, layout.record));
    case InputFormat::B:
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
