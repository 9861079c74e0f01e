#pragma once

// Line text for the fast way: a short line, together with the classes of the bytes of the window
// it starts. The matchers and the trim of the layouts (reader/layouts.h) answer from those
// classes, a few bit operations each, where the general matchers look at byte after byte.
//
// A classified line is at most kLongestClassifiedLine bytes, its LF included, and holds no byte
// below 0x20 but that LF (or the CR of a CR LF pair, which stands where the LF stands once the
// pair is folded). So the white space within it is the space, and the tab, the one byte of a
// separator class not classified, never occurs in it. Every other line takes the general way.
//
// Everything here is a template over the classifier that made the classes, so that each way of
// classifying (SSE2, AVX2), built with its own instruction set, keeps its own copies.

#include <bit>
#include <cassert>
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "reader/patterns.h"

namespace quillon {

/// The bytes a window of classes covers: the classes are 64-bit masks, bit i for byte i.
inline constexpr std::uint32_t kWindowSize = 64;

/// The longest classified line, its LF included: one bit of each mask stays free for the end.
inline constexpr std::uint32_t kLongestClassifiedLine = kWindowSize - 1;

/// The classes of the bytes of one window. Controls (below 0x20) and spaces are always
/// classified; the others only for the layouts that name them (ByteClass below).
struct ByteClasses {
  std::uint64_t control = 0;
  std::uint64_t space = 0;
  std::uint64_t dot = 0;
  std::uint64_t quote = 0;
  std::uint64_t comma = 0;
  std::uint64_t asterisk = 0;
};

/// The optional classes, as flags: a layout classifies the bytes its patterns name.
enum ByteClass : unsigned {
  kDotClass = 1,
  kQuoteClass = 2,
  kCommaClass = 4,
  kAsteriskClass = 8,
};

/// The mask of the bits [0, end); `end` is at most 63.
inline std::uint64_t bits_below(std::uint32_t end) {
  return (std::uint64_t{1} << end) - 1;
}

// The lowest and the highest set bit of a mask known not to be zero: one instruction each, where
// std::countr_zero and std::bit_width first test for zero.
inline std::uint32_t lowest_set(std::uint64_t mask) {
  assert(mask != 0);
  return static_cast<std::uint32_t>(__builtin_ctzll(mask));
}
inline std::uint32_t highest_set(std::uint64_t mask) {
  assert(mask != 0);
  return static_cast<std::uint32_t>(63 - __builtin_clzll(mask));
}

/// The offset of the first byte of [from, to) whose bit is set in `mask`, or `to` when there
/// is none; `to` is at most 63.
inline std::uint32_t first_set(std::uint64_t mask, std::uint32_t from, std::uint32_t to) {
  assert(from <= to && to < kWindowSize);
  return from + lowest_set((mask | std::uint64_t{1} << to) >> from);
}

/// A line as a classifier saw it.
template <class Classifier>
struct ClassifiedLine {
  const char* bytes = nullptr;
  ByteClasses classes;
  std::uint32_t size = 0;  // the line's size, its (folded) LF at size - 1
};

/// A part of a classified line, [begin, end): the rest of a line or a field cut from it. Offers
/// what a std::string_view offers the layouts. Text made empty by the layouts keeps its line;
/// only text that was never set has none.
template <class Classifier>
struct LineText {
  const ClassifiedLine<Classifier>* line = nullptr;
  std::uint32_t begin = 0;
  std::uint32_t end = 0;

  std::size_t size() const { return end - begin; }
  bool empty() const { return end == begin; }
  /// The first byte; at the line's end that is the LF, whether or not a CR stands there.
  char front() const { return begin + 1 == line->size ? '\n' : line->bytes[begin]; }
  /// Byte `at`; the line's end reads as a CR or an LF, both white space.
  char operator[](std::size_t at) const { return line->bytes[begin + at]; }
  void remove_prefix(std::size_t count) { begin += static_cast<std::uint32_t>(count); }
};

template <class Classifier>
std::string_view text_view(const LineText<Classifier>& text) {
  if (text.line == nullptr) return {};
  // A field never reaches the line's end: that byte may still be the CR of a CR LF pair.
  assert(text.end < text.line->size);
  return std::string_view(text.line->bytes + text.begin, text.size());
}

/// The mask of the bytes of `set`, which holds only classified bytes (and perhaps a tab, never
/// met in a classified line). With `set` a constant, this folds to the few masks it names.
template <class Classifier>
std::uint64_t mask_of(const ClassifiedLine<Classifier>& line, const ByteSet& set) {
  const ByteClasses& c = line.classes;
  assert(!set['\n'] && !set['\r']);
  return (set[' '] ? c.space : 0) | (set['.'] ? c.dot : 0) | (set['"'] ? c.quote : 0) |
         (set[','] ? c.comma : 0) | (set['*'] ? c.asterisk : 0);
}

/// The mask of the single byte `stop`.
template <class Classifier>
std::uint64_t mask_of(const ClassifiedLine<Classifier>& line, char stop) {
  const ByteClasses& c = line.classes;
  assert(stop == ' ' || stop == '"');
  return stop == ' ' ? c.space : c.quote;
}

/// Cuts [rest.begin, stop) off `rest` into `field`; refuses an empty run, as take_run does.
template <class Classifier>
bool take_until(LineText<Classifier>& rest, std::uint32_t stop, LineText<Classifier>& field) {
  if (stop == rest.begin) return false;
  field = LineText<Classifier>{rest.line, rest.begin, stop};
  rest.begin = stop;
  return true;
}

template <class Classifier>
bool scan_up_to(LineText<Classifier>& rest, char stop, LineText<Classifier>& field) {
  if (rest.empty()) return false;
  return take_until(rest, first_set(mask_of(*rest.line, stop), rest.begin, rest.end), field);
}

template <class Classifier>
bool scan_run(LineText<Classifier>& rest, const ByteSet& set, LineText<Classifier>& field) {
  if (rest.empty()) return false;
  return take_until(rest, first_set(~mask_of(*rest.line, set), rest.begin, rest.end), field);
}

template <class Classifier>
void skip_white_space(LineText<Classifier>& rest) {
  if (rest.empty()) return;
  const std::uint64_t white = rest.line->classes.space | rest.line->classes.control;
  rest.begin = first_set(~white, rest.begin, rest.end);
}

template <class Classifier>
bool scan_word(LineText<Classifier>& rest, LineText<Classifier>& field) {
  if (rest.empty()) return false;
  const std::uint64_t white = rest.line->classes.space | rest.line->classes.control;
  LineText<Classifier> word = rest;
  word.begin = first_set(~white, rest.begin, rest.end);
  if (!take_until(word, first_set(white, word.begin, word.end), field)) return false;
  rest.begin = word.begin;
  return true;
}

template <class Classifier>
LineText<Classifier> without_newline(LineText<Classifier> text) {
  if (!text.empty() && text.end == text.line->size) --text.end;
  return text;
}

template <class Classifier>
bool scan_to_line_end(LineText<Classifier>& rest, LineText<Classifier>& field) {
  return take_until(rest, without_newline(rest).end, field);
}

template <class Classifier>
void trim_spaces(LineText<Classifier>& text) {
  if (text.empty()) return;
  const std::uint64_t kept = ~text.line->classes.space;
  const std::uint32_t begin = first_set(kept, text.begin, text.end);
  if (begin == text.end) {
    text.end = text.begin;
    return;
  }
  // Past the last byte that is not a space, which is at `begin` or after it.
  const std::uint32_t end = highest_set(kept & bits_below(text.end)) + 1;
  if (end - begin < 2) {
    text.end = text.begin;
    return;
  }
  text.begin = begin;
  text.end = end;
}

}  // namespace quillon
