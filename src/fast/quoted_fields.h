#pragma once

// The common lines of layouts D and E, "tag","description" and "tag",description, cut from the
// quote mask at once: the two fields the layout's matchers would cut from them (read_layout_d
// and read_layout_e, reader/layouts.h), which the layout's own trimmed_record then finishes. Any
// other line goes to the matchers.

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

}  // namespace quillon
