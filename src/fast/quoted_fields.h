#pragma once

// The common lines of layouts D and E, "tag","description" and "tag",description, cut from the
// quote mask at once: the two fields the layout's matchers would cut from them (read_layout_d
// and read_layout_e, reader/layouts.h), which the layout's own trimmed_record then finishes. Any
// other line goes to the matchers.

#include <cassert>
#include <cstdint>

#include "fast/classified_text.h"
#include "reader/layouts.h"

namespace quillon {

/// Whether `line` opens with a quote, and its first word is at least two bytes long: the tag
/// does not start with white space. Then the first field of layouts D and E starts at byte 1.
template <class Classifier>
[[gnu::always_inline]] inline bool opens_tag(const ClassifiedLine<Classifier>& line) {
  return ((line.classes.quote | (white_space_of(line.classes) & 2)) & 3) == 1;
}

/// Whether `line` is "tag","description" and its line end: its first byte and the byte before
/// its line end quotes, two more quotes with one other byte between them, and no other quote; its
/// first word at least two bytes long (the tag does not start with white space), which makes a
/// tag of at least one byte. Then `tag` and `description` are the fields as the
/// matchers cut them, before they are trimmed.
template <class Classifier>
[[gnu::always_inline]] inline bool cut_common_line_d(
    const LineText<ClassifiedLine<Classifier>>& line, LineText<ClassifiedLine<Classifier>>& tag,
    LineText<ClassifiedLine<Classifier>>& description) {
  const ByteClasses<>& classes = line.line->classes;
  const std::uint32_t size = line.line->size;
  // The byte before the line end, if any; the quotes before it but the first, which must be two,
  // with one byte between them.
  const std::uint64_t last = (std::uint64_t{1} << (size - 1)) >> 1;
  const std::uint64_t inner = classes.quote & ~std::uint64_t{1} & (last - 1);
  if ((classes.quote & last) == 0 || inner == 0 || !opens_tag(*line.line)) return false;
  const std::uint32_t close = lowest_set(inner);  // closes the tag
  const std::uint32_t open = close + 2;           // opens the description
  // An empty description (the last two quotes side by side) is the matchers' too: they skip both
  // quotes, and the line end they take instead the layout drops.
  if (inner != std::uint64_t{5} << close) return false;
  tag = LineText<ClassifiedLine<Classifier>>{line.line, 1, close};
  description = LineText<ClassifiedLine<Classifier>>{line.line, open + 1, size - 2};
  return true;
}

/// Whether `line`, a long line, is "tag"...."description" and its line end: its first byte
/// quotes, and its first word is at least two bytes long; the quote that closes the tag, a
/// separator of one byte or more and the quote that opens the description lie in its first
/// window; the byte before its line end quotes, and no other quote stands after the one that
/// opens the description. Then `tag` and `description` are the fields as the matchers cut them,
/// before they are trimmed. Only the windows between are classified, and only when the
/// description reaches them.
template <class Line>
bool cut_common_line_d(const LineText<Line>& line, LineText<Line>& tag,
                       LineText<Line>& description) {
  const Line& text = *line.line;
  const ByteClasses<>& first = first_classes(text);
  if (((first.quote | (white_space_of(first) & 2)) & 3) != 1) return false;
  const std::uint64_t inner = first.quote & ~std::uint64_t{1};
  const std::uint64_t after_tag = inner & (inner - 1);
  if (after_tag == 0) return false;
  const std::uint32_t close = lowest_set(inner);     // closes the tag
  const std::uint32_t open = lowest_set(after_tag);  // opens the description
  const std::uint32_t end = text.size - 2;           // closes it
  // Opened in the first window, the description of a long line is never empty.
  assert(open + 1 < end);
  const auto quotes = [](const ByteClasses<>& c) { return c.quote; };
  if (open == close + 1 || !is_set(text, quotes, end) ||
      first_of(text, quotes, open + 1, end) != end) {
    return false;
  }
  tag = LineText<Line>{line.line, 1, close};
  description = LineText<Line>{line.line, open + 1, end};
  return true;
}

/// Whether `line` is "tag",description and its line end: opened by a quote, its first word at
/// least two bytes long, a tag of at least one byte before the next quote, and a description of
/// at least one byte after the separator. Then `tag` and `description` are the fields as the
/// matchers cut them, before they are trimmed.
template <class Classifier>
[[gnu::always_inline]] inline bool cut_common_line_e(
    const LineText<ClassifiedLine<Classifier>>& line, LineText<ClassifiedLine<Classifier>>& tag,
    LineText<ClassifiedLine<Classifier>>& description) {
  const ByteClasses<>& classes = line.line->classes;
  const std::uint32_t end = line.line->size - 1;
  if (!opens_tag(*line.line)) return false;
  // Byte 1 is no quote: the tag, up to the next quote, is not empty. Without that quote there is
  // no separator either.
  const std::uint32_t close = first_set(classes.quote, 1, end);
  const std::uint32_t start = first_set(~mask_of(classes, kSeparatorE), close, end);
  if (start == end) return false;
  tag = LineText<ClassifiedLine<Classifier>>{line.line, 1, close};
  description = LineText<ClassifiedLine<Classifier>>{line.line, start, end};
  return true;
}

/// What a line in one window is in layout `kFormat` (not B): read_line, with D's and E's common
/// lines cut from the quote mask first.
template <InputFormat kFormat, class Classifier>
[[gnu::always_inline]] inline LineEffect read_classified_line(
    const LineText<ClassifiedLine<Classifier>>& line, AreaRecord& record) {
  if constexpr (kFormat == InputFormat::D || kFormat == InputFormat::E) {
    LineText<ClassifiedLine<Classifier>> tag, description;
    if (kFormat == InputFormat::D ? cut_common_line_d(line, tag, description)
                                  : cut_common_line_e(line, tag, description)) {
      trimmed_record(tag, description, record);
      return LineEffect::Record;
    }
  }
  return read_line<kFormat>(line, record);
}

// Whether `Line` is a long line without tabs classified, which layout D cuts from its quotes.
// (Cut from a wide line too, D's lines of 65 bytes took 15 % fewer instructions but its plain
// lists 4 % more; in the loop that classifies tabs, the common lines took 7 % more. Any code
// added to the loop moves how its registers are allocated.)
template <class Line>
inline constexpr bool kLongLineWithoutTabs = false;
template <class Classifier, unsigned kClasses>
inline constexpr bool kLongLineWithoutTabs<LongLine<Classifier, kClasses>> =
    !(kClasses & kTabClass);

/// What a line longer than a window is in layout `kFormat` (not B): read_line, with D's common
/// long lines cut from their quotes first.
template <InputFormat kFormat, class Line>
LineEffect read_longer_line(const LineText<Line>& line, AreaRecord& record) {
  if constexpr (kFormat == InputFormat::D && kLongLineWithoutTabs<Line>) {
    LineText<Line> tag, description;
    if (cut_common_line_d(line, tag, description)) {
      trimmed_record(tag, description, record);
      return LineEffect::Record;
    }
  }
  return read_line<kFormat>(line, record);
}

}  // namespace quillon
