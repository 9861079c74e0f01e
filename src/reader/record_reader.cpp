#include "reader/record_reader.h"

#include <algorithm>
#include <cassert>

#include "reader/patterns.h"
#include "text/trim_spaces.h"

namespace quillon {

namespace {

// Lines shorter than this, their LF counted, never hold a record.
constexpr std::size_t kShortestLine = 4;

constexpr ByteSet kSeparatorA = byte_set(" .");
constexpr ByteSet kQuotes = byte_set("\"");
constexpr ByteSet kSeparatorE = byte_set("\" ,\t");
constexpr ByteSet kMarkerF = byte_set(" *\t");
constexpr ByteSet kSeparatorF = byte_set(" .\t");

constexpr std::string_view kNoDescription = "Not available";

ReadResult ended(LineStatus status) {
  return status == LineStatus::ReadError ? ReadResult::ReadError : ReadResult::EndOfInput;
}

// Takes lines until one may hold a record: at least four bytes long and with a first word of at
// least two bytes. Every other line is passed over silently.
LineStatus next_candidate_line(LineSource& lines, std::string_view& line) {
  for (;;) {
    const LineStatus status = next_input_line(lines, line);
    if (status != LineStatus::Line) return status;
    if (line.size() < kShortestLine) continue;
    // The first word is long enough once two bytes of it are seen; the rest of it is not needed.
    std::size_t at = 0;
    while (at < line.size() && is_white_space(line[at])) ++at;
    if (at + 1 < line.size() && !is_white_space(line[at + 1])) return LineStatus::Line;
  }
}

bool fields_found(const AreaRecord& record) {
  return !record.areatag.empty() && !record.areadescription.empty();
}

void trim_fields(AreaRecord& record) {
  trim_spaces(record.areadescription);
  trim_spaces(record.areatag);
}

// The end shared by layouts A, C and E: both fields must have been found, then both are trimmed,
// which may empty them again and still makes a record.
ReadResult finish_fields(AreaRecord& record) {
  if (!fields_found(record)) return ReadResult::FormatError;
  trim_fields(record);
  return ReadResult::Record;
}

// Layout A: "areatag ........ areadescription".
ReadResult read_layout_a(RecordReader& reader, std::string_view line) {
  AreaRecord& record = reader.record;
  std::string_view rest = line;
  std::string_view separator;
  if (scan_up_to(rest, ' ', record.areatag) && scan_run(rest, kSeparatorA, separator)) {
    scan_to_line_end(rest, record.areadescription);
  }
  return finish_fields(record);
}

// Layout C: "areatag         \"areadescription\"". The quotes stay part of the description.
ReadResult read_layout_c(RecordReader& reader, std::string_view line) {
  AreaRecord& record = reader.record;
  std::string_view rest = line;
  if (scan_up_to(rest, ' ', record.areatag)) scan_to_line_end(rest, record.areadescription);
  return finish_fields(record);
}

// Layouts D and E begin alike: the line, stripped of its spaces, must open with a quote. Returns
// what follows that quote, or an empty view when the line does not open with one.
std::string_view after_opening_quote(std::string_view line) {
  trim_spaces(line);
  if (line.empty() || line.front() != '"') return {};
  return line.substr(1);
}

// Layout D: "\"areatag\",\"areadescription\"". Whatever stands between the two quoted parts is
// dropped, comma or not.
ReadResult read_layout_d(RecordReader& reader, std::string_view line) {
  AreaRecord& record = reader.record;
  std::string_view rest = after_opening_quote(line);
  std::string_view skipped;
  if (scan_up_to(rest, '"', record.areatag) && scan_run(rest, kQuotes, skipped) &&
      scan_up_to(rest, '"', skipped) && scan_run(rest, kQuotes, skipped)) {
    scan_up_to(rest, '"', record.areadescription);
  }
  if (!fields_found(record)) return ReadResult::FormatError;
  // A description without its closing quote runs on to the line's end; its LF must not reach
  // the output, where it would break the record over two lines.
  record.areadescription = without_newline(record.areadescription);
  trim_fields(record);
  return ReadResult::Record;
}

// Layout E: "\"areatag\",areadescription". The separator swallows quotes, spaces, commas and
// tabs, so a quoted description loses its opening quote but keeps its closing one.
ReadResult read_layout_e(RecordReader& reader, std::string_view line) {
  AreaRecord& record = reader.record;
  std::string_view rest = after_opening_quote(line);
  std::string_view separator;
  if (scan_up_to(rest, '"', record.areatag) && scan_run(rest, kSeparatorE, separator)) {
    scan_to_line_end(rest, record.areadescription);
  }
  return finish_fields(record);
}

// Layout F: "[*] areatag ..... areadescription". Never a format error: whatever the scan does
// not reach keeps its default, an empty tag and the description "Not available".
ReadResult read_layout_f(RecordReader& reader, std::string_view line) {
  AreaRecord& record = reader.record;
  record.areadescription = kNoDescription;
  std::string_view rest = line;
  std::string_view skipped;
  if (scan_run(rest, kMarkerF, skipped) && scan_word(rest, record.areatag) &&
      scan_run(rest, kSeparatorF, skipped)) {
    scan_to_line_end(rest, record.areadescription);
  }
  trim_fields(record);
  return ReadResult::Record;
}

// Layout B: the tag starts a line; the description follows on the next line, indented by at
// least one space. Only the length rule picks tag lines here, not the first-word rule.
ReadResult read_layout_b(RecordReader& reader) {
  AreaRecord& record = reader.record;
  std::string_view line;
  for (;;) {
    const LineStatus status = next_input_line(reader.lines, line);
    if (status != LineStatus::Line) return ended(status);
    if (line.size() < kShortestLine || line.front() == ' ' || line.front() == '\r') continue;
    std::string_view rest = line;
    std::string_view tag;
    // A line of white space alone (led by a tab, VT or FF) names no tag: pass it over too.
    if (!scan_word(rest, tag)) continue;
    // The tag is taken as the word conversion finds it and, unlike every other field, never
    // trimmed: a tag of one byte stays. Reading the next line may move the buffer under it, so
    // it is kept apart.
    std::copy(tag.begin(), tag.end(), reader.tag_store.begin());
    record.areatag = std::string_view(reader.tag_store.data(), tag.size());
    break;
  }
  const LineStatus status = next_input_line(reader.lines, line);
  if (status == LineStatus::ReadError) return ReadResult::ReadError;
  if (status == LineStatus::EndOfInput) return ReadResult::FormatError;
  if (line.empty() || line.front() != ' ') return ReadResult::FormatError;
  record.areadescription = without_newline(line);
  trim_spaces(record.areadescription);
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
      return read_layout_a(reader, line);
    case InputFormat::C:
      return read_layout_c(reader, line);
    case InputFormat::D:
      return read_layout_d(reader, line);
    case InputFormat::E:
      return read_layout_e(reader, line);
    case InputFormat::F:
      return read_layout_f(reader, line);
    case InputFormat::B:
    case InputFormat::None:
      break;
  }
  // The driver selects a layout before the first call; None never reaches here.
  assert(false && "read_next_record needs a selected layout");
  return ReadResult::FormatError;
}

}  // namespace quillon
