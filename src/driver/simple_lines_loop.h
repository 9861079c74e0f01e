#pragma once

// The fast way's loop, for one classifier and one layout. Included by the source of each
// instruction set, which builds it with that set.

#include <cstdint>
#include <cstring>
#include <string_view>

#include "driver/output_writer.h"
#include "reader/layouts.h"
#include "reader/line_text.h"
#include "reader/record_reader.h"

namespace quillon {

// A line is taken only when this many bytes of the buffer follow its start: the window of
// classes, and the fixed-size copies of the fields, read up to 64 bytes from a field's start.
inline constexpr std::size_t kReadAhead = 2 * kWindowSize;

// A record is appended only when this many bytes of the output buffer are free: it takes up to
// the text of two lines and five bytes more, and the copy of its description writes up to 64
// bytes from a start that follows the tag and two bytes.
inline constexpr std::size_t kOutputRoom = 2 * kWindowSize + 8;
static_assert(2 * (kLongestClassifiedLine - 1) + 5 <= kOutputRoom);
static_assert((kLongestClassifiedLine - 1) + 2 + 64 <= kOutputRoom);

// The byte classes each layout's patterns name, beside controls and spaces.
constexpr unsigned classes_of(InputFormat format) {
  switch (format) {
    case InputFormat::A:
      return kDotClass;
    case InputFormat::D:
      return kQuoteClass;
    case InputFormat::E:
      return kQuoteClass | kCommaClass;
    case InputFormat::F:
      return kDotClass | kAsteriskClass;
    default:
      return 0;
  }
}

// Classifies the line at `at`. False when the fast way does not take it: longer than a
// classified line may be, or holding a control byte (a tab, a zero byte, a lone CR...) before
// its LF. Else sets `consumed` to the bytes it takes up, its CR LF counted as two.
template <class Classifier, unsigned kClasses>
bool classify_line(const char* at, ClassifiedLine<Classifier>& line, std::uint32_t& consumed) {
  line.bytes = at;
  line.classes = Classifier::template classify<kClasses>(at);
  // The first control byte, or the window's last byte when there is none before it.
  const std::uint32_t end =
      lowest_set(line.classes.control | std::uint64_t{1} << kLongestClassifiedLine);
  if (end == kLongestClassifiedLine) return false;
  if (at[end] == '\n') {
    consumed = end + 1;
  } else if (at[end] == '\r' && at[end + 1] == '\n') {
    consumed = end + 2;
  } else {
    return false;
  }
  line.size = end + 1;
  return true;
}

template <class Classifier>
LineText<Classifier> whole(const ClassifiedLine<Classifier>& line) {
  return LineText<Classifier>{&line, 0, line.size};
}

// Copies a field of a classified line (or the constant description) in blocks of 32 bytes,
// which read and write up to 64 bytes from its start.
template <class Classifier>
char* copy_short(char* to, std::string_view field) {
  if (field.empty()) return to;
  Classifier::copy32(to, field.data());
  if (field.size() > 32) Classifier::copy32(to + 32, field.data() + 32);
  return to + field.size();
}

// The output line of `record`, as write_record makes it. The last store writes one byte more,
// which the next record overwrites or the buffer's room absorbs.
template <class Classifier>
char* append_record(char* to, const AreaRecord& record) {
  to = copy_short<Classifier>(to, record.areatag);
  std::memcpy(to, ",\"", 2);
  to = copy_short<Classifier>(to + 2, record.areadescription);
  std::memcpy(to, "\"\r\n", 4);
  return to + 3;
}

template <InputFormat kFormat, class Text>
ReadResult read_layout(Text line, AreaRecord& record) {
  if constexpr (kFormat == InputFormat::A) return read_layout_a(line, record);
  if constexpr (kFormat == InputFormat::C) return read_layout_c(line, record);
  if constexpr (kFormat == InputFormat::D) return read_layout_d(line, record);
  if constexpr (kFormat == InputFormat::E) return read_layout_e(line, record);
  if constexpr (kFormat == InputFormat::F) return read_layout_f(line, record);
}

// Flattened: every call in it is inlined, so that the layouts' rules meet the masks and the
// constant byte sets they are given, and fold to a few bit operations.
template <class Classifier, InputFormat kFormat>
[[gnu::flatten]] void convert_lines(RecordReader& reader, OutputWriter& out,
                                    std::int64_t& records_written) {
  constexpr unsigned kClasses = classes_of(kFormat);
  LineSource& lines = reader.lines;
  if (lines.end - lines.begin < kReadAhead || out.limit - out.used < kOutputRoom) return;
  const char* at = lines.buffer + lines.begin;
  const char* const last_line = lines.buffer + lines.end - kReadAhead;
  char* to = out.buffer + out.used;
  const char* const last_record = out.buffer + out.limit - kOutputRoom;
  std::int64_t lines_taken = 0;
  std::int64_t records = 0;

  while (at <= last_line && to <= last_record) {
    ClassifiedLine<Classifier> line;
    std::uint32_t consumed;
    if (!classify_line<Classifier, kClasses>(at, line, consumed)) break;
    if constexpr (kFormat == InputFormat::B) {
      LineText<Classifier> tag;
      if (read_tag_line_b(whole(line), tag)) {
        // The record is taken with its description line, or not at all.
        const char* const next = at + consumed;
        ClassifiedLine<Classifier> next_line;
        std::uint32_t next_consumed;
        LineText<Classifier> description;
        if (next > last_line ||
            !classify_line<Classifier, kClasses>(next, next_line, next_consumed) ||
            !read_description_line_b(whole(next_line), description)) {
          break;
        }
        to = append_record<Classifier>(to, AreaRecord{text_view(tag), text_view(description)});
        ++records;
        ++lines_taken;
        consumed += next_consumed;
      }
    } else if (may_hold_record(whole(line))) {
      AreaRecord record;
      if (read_layout<kFormat>(whole(line), record) != ReadResult::Record) break;
      to = append_record<Classifier>(to, record);
      ++records;
    }
    ++lines_taken;
    at += consumed;
  }

  lines.begin = static_cast<std::size_t>(at - lines.buffer);
  lines.line_counter += lines_taken;
  out.used = static_cast<std::size_t>(to - out.buffer);
  records_written += records;
}

// The loop for the reader's layout.
template <class Classifier>
void convert_lines(RecordReader& reader, OutputWriter& out, std::int64_t& records_written) {
  switch (reader.format) {
    case InputFormat::A:
      return convert_lines<Classifier, InputFormat::A>(reader, out, records_written);
    case InputFormat::B:
      return convert_lines<Classifier, InputFormat::B>(reader, out, records_written);
    case InputFormat::C:
      return convert_lines<Classifier, InputFormat::C>(reader, out, records_written);
    case InputFormat::D:
      return convert_lines<Classifier, InputFormat::D>(reader, out, records_written);
    case InputFormat::E:
      return convert_lines<Classifier, InputFormat::E>(reader, out, records_written);
    case InputFormat::F:
      return convert_lines<Classifier, InputFormat::F>(reader, out, records_written);
    case InputFormat::None:
      return;
  }
}

}  // namespace quillon
