#pragma once

// The fast way's loop, for one classifier and one layout. Included by the source of each
// instruction set, which builds it with that set: what is not a template over the classifier is
// always inlined (see reader/line_text.h).

#include <bit>
#include <cassert>
#include <cstdint>
#include <cstring>
#include <string_view>

#include "driver/output_writer.h"
#include "reader/layouts.h"
#include "reader/line_text.h"
#include "reader/record_reader.h"

namespace quillon {

// A line is taken only when this many bytes of the buffer follow its start: the windows of
// classes, and the copies of its fields (copy_field), 64 bytes from a field's start at least and
// up to 31 bytes after its end. A line classified in one window needs less.
inline constexpr std::size_t kReadAhead = 2 * kWindowSize;
inline constexpr std::size_t kWideReadAhead = 4 * kWindowSize;
static_assert(kLongestClassifiedLine<std::uint64_t> - 1 + 64 <= kReadAhead);
static_assert(kLongestClassifiedLine<WideMask> - 1 + 64 <= kWideReadAhead);
static_assert(kLongestClassifiedLine<WideMask> + 31 <= kWideReadAhead);

// A record is appended only when this many bytes of the output buffer are free: it takes up to
// the text of two lines and five bytes more, and the copy of each field writes 64 bytes from
// its start at least and up to 31 bytes after its end.
inline constexpr std::size_t kOutputRoom = 4 * kWindowSize + 32;
static_assert(2 * (kLongestClassifiedLine<WideMask> - 1) + 5 + 31 <= kOutputRoom);
static_assert(kLongestClassifiedLine<WideMask> - 1 + 2 + 64 <= kOutputRoom);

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

// The offset of the first set bit of `mask`, or its width when there is none.
[[gnu::always_inline]] inline std::uint32_t first_control(std::uint64_t mask) {
  return static_cast<std::uint32_t>(std::countr_zero(mask));
}
[[gnu::always_inline]] inline std::uint32_t first_control(WideMask mask) {
  return mask == 0 ? kMaskBits<WideMask> : lowest_set(mask);
}

// Finds the end of the line classified in `line`. False when the fast way does not take it:
// longer than the mask allows, or holding a control byte (a tab, a zero byte, a lone CR...)
// before its LF. Else sets the line's size and `consumed`, the bytes it takes up, its CR LF
// counted as two.
template <class Classifier, class Mask>
bool end_line(ClassifiedLine<Classifier, Mask>& line, std::uint32_t& consumed) {
  // The first control byte; at the mask's last bit or after it, there is none before it.
  const std::uint32_t end = first_control(line.classes.control);
  if (end >= kLongestClassifiedLine<Mask>) return false;
  const char* const at = line.bytes;
  if (std::memcmp(at + end, "\r\n", 2) == 0) {
    consumed = end + 2;
  } else if (at[end] == '\n') {
    consumed = end + 1;
  } else {
    return false;
  }
  line.size = end + 1;
  return true;
}

template <class Classifier, class Mask>
LineText<Classifier, Mask> whole(const ClassifiedLine<Classifier, Mask>& line) {
  return LineText<Classifier, Mask>{&line, 0, line.size};
}

// Classifies the line at `at`, in one window or, when it is longer, in two, and hands its text
// and the bytes it takes up to `take`. Returns false, with `take` not called, when the fast way
// does not take the line; else what `take` returns.
template <class Classifier, unsigned kClasses, class Take>
bool with_line(const char* at, const char* buffer_end, Take&& take) {
  ClassifiedLine<Classifier, std::uint64_t> line{at, classify_bytes<kClasses, Classifier>(at)};
  std::uint32_t consumed;
  if (end_line(line, consumed)) return take(whole(line), consumed);
  // A control byte within the window ends the line there, or makes it one to leave.
  if ((line.classes.control & bits_below<std::uint64_t>(kLongestClassifiedLine<std::uint64_t>)) !=
          0 ||
      buffer_end - at < static_cast<std::ptrdiff_t>(kWideReadAhead)) {
    return false;
  }
  ClassifiedLine<Classifier, WideMask> wide{
      at, joined(line.classes, classify_bytes<kClasses, Classifier>(at + kWindowSize))};
  if (!end_line(wide, consumed)) return false;
  return take(whole(wide), consumed);
}

// The classes of `classes` for the bytes from `count` on.
template <class Mask>
[[gnu::always_inline]] inline ByteClasses<Mask> shifted(const ByteClasses<Mask>& classes,
                                                        std::uint32_t count) {
  return ByteClasses<Mask>{classes.control >> count, classes.space >> count,
                           classes.dot >> count,     classes.quote >> count,
                           classes.comma >> count,   classes.asterisk >> count};
}

// with_line for the line after `previous`, which takes up `consumed` bytes: when it ends within
// the window of `previous`, its classes are those already there.
template <class Classifier, unsigned kClasses, class Take>
bool with_next_line(const ClassifiedLine<Classifier, std::uint64_t>& previous,
                    std::uint32_t consumed, const char* buffer_end, Take&& take) {
  const char* const at = previous.bytes + consumed;
  if (consumed < kWindowSize) {
    // The bits of the bytes past the window are not known: the line and the bit after it must
    // lie before them.
    const std::uint32_t known = kWindowSize - consumed;
    ClassifiedLine<Classifier, std::uint64_t> line{at, shifted(previous.classes, consumed)};
    if ((line.classes.control & bits_below<std::uint64_t>(known - 1)) != 0) {
      std::uint32_t next_consumed;
      return end_line(line, next_consumed) && take(whole(line), next_consumed);
    }
  }
  return with_line<Classifier, kClasses>(at, buffer_end, take);
}

// Copies a field of a classified line (or the constant description) in blocks of 32 bytes: 64
// bytes whatever its size, more for a longer field of a line in two windows, up to 31 bytes
// after it.
template <class Classifier, bool kWide>
char* copy_field(char* to, std::string_view field) {
  Classifier::copy32(to, field.data());
  Classifier::copy32(to + 32, field.data() + 32);
  if constexpr (kWide) {
    for (std::size_t done = 64; done < field.size(); done += 32) {
      Classifier::copy32(to + done, field.data() + done);
    }
  }
  return to + field.size();
}

// The output line of `record`, as write_record makes it. Each separator is one store of four
// bytes: the two after `,"` are overwritten by the copy of the description, the one after the
// line end by the next record or the buffer's room.
template <class Classifier, bool kWide>
char* append_record(char* to, const AreaRecord& record) {
  to = copy_field<Classifier, kWide>(to, record.areatag);
  std::memcpy(to, ",\"\0\0", 4);
  to = copy_field<Classifier, kWide>(to + 2, record.areadescription);
  std::memcpy(to, "\"\r\n", 4);
  return to + 3;
}

template <class Text>
inline constexpr bool kWideText = false;
template <class Classifier>
inline constexpr bool kWideText<LineText<Classifier, WideMask>> = true;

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
  const char* const buffer_end = lines.buffer + lines.end;
  const char* const last_line = buffer_end - kReadAhead;
  char* to = out.buffer + out.used;
  const char* const last_record = out.buffer + out.limit - kOutputRoom;
  // The records appended and the lines passed over: every line taken is one or the other, or
  // in layout B half a record.
  std::int64_t records = 0;
  std::int64_t passed_over = 0;

  // Takes one line (in layout B, a tag line and, with it, the description line after it) and
  // moves on past it; false when the line is left to the general way.
  auto take = [&](auto line, std::uint32_t consumed) {
    if constexpr (kFormat == InputFormat::B) {
      decltype(line) tag;
      if (read_tag_line_b(line, tag)) {
        const char* const next = at + consumed;
        auto take_description = [&](auto next_line, std::uint32_t next_consumed) {
          decltype(next_line) description;
          if (!read_description_line_b(next_line, description)) return false;
          constexpr bool kWide = kWideText<decltype(tag)> || kWideText<decltype(description)>;
          to = append_record<Classifier, kWide>(to,
                                                AreaRecord{text_view(tag), text_view(description)});
          ++records;
          consumed += next_consumed;
          return true;
        };
        if (next > last_line) return false;
        if constexpr (kWideText<decltype(line)>) {
          if (!with_line<Classifier, kClasses>(next, buffer_end, take_description)) return false;
        } else if (!with_next_line<Classifier, kClasses>(*line.line, consumed, buffer_end,
                                                         take_description)) {
          return false;
        }
      } else {
        ++passed_over;
      }
    } else if (may_hold_record(line)) {
      AreaRecord record;
      if (read_layout<kFormat>(line, record) != ReadResult::Record) return false;
      to = append_record<Classifier, kWideText<decltype(line)>>(to, record);
      ++records;
    } else {
      ++passed_over;
    }
    at += consumed;
    return true;
  };
  while (at <= last_line && to <= last_record) {
    if (!with_line<Classifier, kClasses>(at, buffer_end, take)) break;
  }

  lines.begin = static_cast<std::size_t>(at - lines.buffer);
  // The lines taken held no zero byte and no 0x1A, which are controls: what lay before them is
  // searched as far as the line source needs it.
  if (lines.searched_end < lines.begin) {
    assert(lines.next_zero == lines.searched_end);
    lines.searched_end = lines.next_zero = lines.begin;
  }
  lines.line_counter += (kFormat == InputFormat::B ? 2 * records : records) + passed_over;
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
