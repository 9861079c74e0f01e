#pragma once

// Line text for the fast way: a line, together with the classes of the bytes of the window it
// starts, or of the two windows from its start. The matchers and the trim of the layouts
// (reader/layouts.h) answer from those classes, a few bit operations each, where the general
// matchers look at byte after byte.
//
// The classes are 64-bit masks, bit i for byte i of the window of 64 bytes. A classified line is
// at most one byte shorter than its window, its LF included (a wide line, one byte shorter than
// two windows), and holds no byte below 0x20 but tabs and that LF (or the CR of a CR LF pair,
// which stands where the LF stands once the pair is folded). So the white space within it is the
// space and the tab; the other white space (VT, FF, a lone CR) never occurs in it. A long line,
// longer than two windows, is read from the classes of its first window and its last, and of the
// windows between when a question reaches them.
//
// The matchers are written once for every kind of line, over three questions each kind answers
// from its masks: first_of, end_of_last and is_set.
//
// Each way of classifying (SSE2, AVX2) is built in a source of its own, with its own instruction
// set, and must keep its own copies of what it runs: the text and its matchers are templates over
// the classifier that made the classes, and the helpers shared by both are always inlined, so
// that the linker never picks one source's copy for the other.

#include <algorithm>
#include <bit>
#include <cassert>
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "fast/byte_classes.h"
#include "reader/patterns.h"

namespace quillon {

/// The bytes a mask covers.
template <class Mask>
inline constexpr std::uint32_t kMaskBits = 8 * sizeof(Mask);

/// The longest line classified in a mask, its LF included: one bit stays free for the end.
template <class Mask>
inline constexpr std::uint32_t kLongestClassifiedLine = kMaskBits<Mask> - 1;

/// The classes of the kWindowSize bytes at `bytes`, those of `kClasses` (ByteClass flags) besides
/// the controls and spaces, as `Classifier` finds them: it loads a window, and gives the
/// mask of its bytes below 0x20 and of its bytes equal to one byte.
template <unsigned kClasses, class Classifier>
ByteClasses<> classify_bytes(const char* bytes) {
  const typename Classifier::Window window = Classifier::load(bytes);
  ByteClasses<> classes;
  classes.control = Classifier::below_space(window);
  if constexpr ((kClasses & kTabClass) != 0) {
    classes.tab = Classifier::equal_to(window, '\t');
    classes.control &= ~classes.tab;
  }
  classes.space = Classifier::equal_to(window, ' ');
  if constexpr ((kClasses & kDotClass) != 0) classes.dot = Classifier::equal_to(window, '.');
  if constexpr ((kClasses & kQuoteClass) != 0) classes.quote = Classifier::equal_to(window, '"');
  if constexpr ((kClasses & kCommaClass) != 0) classes.comma = Classifier::equal_to(window, ',');
  if constexpr ((kClasses & kAsteriskClass) != 0) {
    classes.asterisk = Classifier::equal_to(window, '*');
  }
  return classes;
}

// The lowest and the highest set bit of a mask known not to be zero: one instruction each for
// 64 bits with the compilers' built-ins, where std::countr_zero and std::countl_zero first test
// for zero; the standard forms serve a compiler without them.
[[gnu::always_inline]] inline std::uint32_t lowest_set(std::uint64_t mask) {
  assert(mask != 0);
#if defined(__GNUC__)
  return static_cast<std::uint32_t>(__builtin_ctzll(mask));
#else
  return static_cast<std::uint32_t>(std::countr_zero(mask));
#endif
}
[[gnu::always_inline]] inline std::uint32_t highest_set(std::uint64_t mask) {
  assert(mask != 0);
#if defined(__GNUC__)
  return static_cast<std::uint32_t>(63 ^ __builtin_clzll(mask));  // the compilers' form of bsr
#else
  return static_cast<std::uint32_t>(63 ^ std::countl_zero(mask));
#endif
}
/// The mask of the bits [0, end); `end` is below kMaskBits.
template <class Mask>
[[gnu::always_inline]] constexpr Mask bits_below(std::uint32_t end) {
  return (Mask{1} << end) - 1;
}

/// The offset of the first byte of [from, to) whose bit is set in `mask`, or `to` when there
/// is none; `to` is below kMaskBits.
template <class Mask>
[[gnu::always_inline]] inline std::uint32_t first_set(Mask mask, std::uint32_t from,
                                                      std::uint32_t to) {
  assert(from <= to && to < kMaskBits<Mask>);
  return from + lowest_set((mask | Mask{1} << to) >> from);
}

/// A line in one window: its bytes and their classes.
template <class Classifier>
struct ClassifiedLine {
  const char* bytes = nullptr;
  ByteClasses<> classes;
  std::uint32_t size = 0;  // the line's size, its (folded) LF at size - 1
};

/// The longest line read from two windows, its LF included: one bit stays free for the end.
inline constexpr std::uint32_t kLongestWideLine = 2 * kWindowSize - 1;

/// A line longer than a window, read from two: the classes of the window at its start and of the
/// window after it.
template <class Classifier>
struct WideLine {
  const char* bytes = nullptr;
  ByteClasses<> low;
  ByteClasses<> high;
  std::uint32_t size = 0;  // as in ClassifiedLine, at most kLongestWideLine
};

// What the matchers ask of either kind of line, for a class picked by `pick` (from ByteClasses
// to a mask): the first byte of [from, to) whose bit is set, or `to` when there is none, `to`
// being at most the line's size; one past the last such byte, or a value at most `from` when
// there is none; whether byte `at` has its bit set.
template <class Classifier, class Pick>
[[gnu::always_inline]] inline std::uint32_t first_of(const ClassifiedLine<Classifier>& line,
                                                     Pick pick, std::uint32_t from,
                                                     std::uint32_t to) {
  return first_set(pick(line.classes), from, to);
}
template <class Classifier, class Pick>
[[gnu::always_inline]] inline std::uint32_t end_of_last(const ClassifiedLine<Classifier>& line,
                                                        Pick pick, std::uint32_t /*from*/,
                                                        std::uint32_t to) {
  // Bit 0 stands in for none: then the answer is 1, or 0 for a set byte 0, and at most `from`
  // unless a byte of [from, to) is set.
  return highest_set((pick(line.classes) & bits_below<std::uint64_t>(to)) | 1) + 1;
}
template <class Classifier, class Pick>
[[gnu::always_inline]] inline bool is_set(const ClassifiedLine<Classifier>& line, Pick pick,
                                          std::uint32_t at) {
  return ((pick(line.classes) >> at) & 1) != 0;
}

template <class Classifier, class Pick>
[[gnu::always_inline]] inline std::uint32_t first_of(const WideLine<Classifier>& line, Pick pick,
                                                     std::uint32_t from, std::uint32_t to) {
  assert(from <= to && to < 2 * kWindowSize);
  if (from < kWindowSize) {
    if (const std::uint64_t low = pick(line.low) >> from; low != 0) {
      return std::min(from + lowest_set(low), to);
    }
    if (to <= kWindowSize) return to;
    from = kWindowSize;
  }
  return kWindowSize + first_set(pick(line.high), from - kWindowSize, to - kWindowSize);
}
template <class Classifier, class Pick>
[[gnu::always_inline]] inline std::uint32_t end_of_last(const WideLine<Classifier>& line, Pick pick,
                                                        std::uint32_t /*from*/, std::uint32_t to) {
  if (to > kWindowSize) {
    const std::uint64_t high = pick(line.high) & bits_below<std::uint64_t>(to - kWindowSize);
    if (high != 0) return kWindowSize + highest_set(high) + 1;
    to = kWindowSize;
  }
  const std::uint64_t low = pick(line.low);
  return highest_set((to == kWindowSize ? low : low & bits_below<std::uint64_t>(to)) | 1) + 1;
}
template <class Classifier, class Pick>
[[gnu::always_inline]] inline bool is_set(const WideLine<Classifier>& line, Pick pick,
                                          std::uint32_t at) {
  const std::uint64_t mask = at < kWindowSize ? pick(line.low) : pick(line.high);
  return ((mask >> (at % kWindowSize)) & 1) != 0;
}

/// A line longer than two windows: the classes of the window at its start and of the window
/// that ends with its last byte. Most questions the layouts ask of a line are about its first
/// bytes (its tag and separator) or its last (the trim of its description); the windows between
/// are classified only when a question reaches them.
template <class Classifier, unsigned kClasses>
struct LongLine {
  const char* bytes = nullptr;
  ByteClasses<> first;
  ByteClasses<> last;      // of the bytes [size - kWindowSize, size)
  std::uint32_t size = 0;  // as in ClassifiedLine, more than kLongestWideLine
};

// The bits of `mask` below bit `count`, which is at most kMaskBits.
[[gnu::always_inline]] inline std::uint64_t bits_before(std::uint64_t mask, std::uint32_t count) {
  return count == kMaskBits<std::uint64_t> ? mask : mask & bits_below<std::uint64_t>(count);
}

// The classes of the window at byte `at` of a long line, which lies within the line.
template <class Classifier, unsigned kClasses>
ByteClasses<> classes_at(const LongLine<Classifier, kClasses>& line, std::uint32_t at) {
  assert(at + kWindowSize <= line.size);
  return classify_bytes<kClasses, Classifier>(line.bytes + at);
}

template <class Classifier, unsigned kClasses, class Pick>
std::uint32_t first_of(const LongLine<Classifier, kClasses>& line, Pick pick, std::uint32_t from,
                       std::uint32_t to) {
  assert(from <= to && to <= line.size);
  if (from < kWindowSize) {
    if (const std::uint64_t first = pick(line.first) >> from; first != 0) {
      return std::min(from + lowest_set(first), to);
    }
    from = kWindowSize;
  }
  const std::uint32_t last = line.size - kWindowSize;
  for (; from < last; from += kWindowSize) {
    if (from >= to) return to;
    if (const std::uint64_t mask = pick(classes_at(line, from)); mask != 0) {
      return std::min(from + lowest_set(mask), to);
    }
  }
  if (from >= to) return to;
  const std::uint64_t mask = pick(line.last) >> (from - last);
  return mask != 0 ? std::min(from + lowest_set(mask), to) : to;
}

template <class Classifier, unsigned kClasses, class Pick>
std::uint32_t end_of_last(const LongLine<Classifier, kClasses>& line, Pick pick, std::uint32_t from,
                          std::uint32_t to) {
  assert(to <= line.size);
  const std::uint32_t last = line.size - kWindowSize;
  if (to > last) {
    if (const std::uint64_t below = bits_before(pick(line.last), to - last); below != 0) {
      return last + highest_set(below) + 1;
    }
    to = last;
  }
  for (; to > kWindowSize; to -= kWindowSize) {
    if (to <= from) return to;
    if (const std::uint64_t mask = pick(classes_at(line, to - kWindowSize)); mask != 0) {
      return to - kWindowSize + highest_set(mask) + 1;
    }
  }
  return highest_set(bits_before(pick(line.first), to) | 1) + 1;
}

template <class Classifier, unsigned kClasses, class Pick>
bool is_set(const LongLine<Classifier, kClasses>& line, Pick pick, std::uint32_t at) {
  assert(at < line.size);
  const std::uint32_t last = line.size - kWindowSize;
  std::uint64_t mask;
  if (at >= last) {
    mask = pick(line.last) >> (at - last);
  } else if (at < kWindowSize) {
    mask = pick(line.first) >> at;
  } else {
    mask = pick(classes_at(line, at));
  }
  return (mask & 1) != 0;
}

/// The classes of the window at the start of a long line.
template <class Classifier, unsigned kClasses>
[[gnu::always_inline]] inline const ByteClasses<>& first_classes(
    const LongLine<Classifier, kClasses>& line) {
  return line.first;
}

/// A part of a line, [begin, end): the rest of a line or a field cut from it. Offers what a
/// std::string_view offers the layouts. Text made empty by the layouts keeps its line: the
/// matchers, which take the rest of a line, find nothing in it without testing for it. The
/// layouts start each field as nothing_at its line, so that every text they show has a line:
/// one made without it may only be set.
template <class Line>
struct LineText {
  const Line* line = nullptr;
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

/// The whole of `line`.
template <class Line>
LineText<Line> whole(const Line& line) {
  return LineText<Line>{&line, 0, line.size};
}

/// Empty text at the start of `line`.
template <class Line>
LineText<Line> nothing_at(const LineText<Line>& line) {
  return LineText<Line>{line.line, line.begin, line.begin};
}

template <class Line>
std::string_view text_view(const LineText<Line>& text) {
  assert(text.line != nullptr);
  // A field never reaches the line's end: that byte may still be the CR of a CR LF pair.
  assert(text.empty() || text.end < text.line->size);
  return std::string_view(text.line->bytes + text.begin, text.size());
}

/// The mask of the bytes of `set`, which holds only classified bytes, and of no line break: the
/// layouts' byte sets, which bytes_named covers. With `set` a constant, this folds to the few
/// masks it names.
template <class Mask>
[[gnu::always_inline]] inline Mask mask_of(const ByteClasses<Mask>& c, const ByteSet& set) {
  assert(!set['\n'] && !set['\r']);
  return (set[' '] ? c.space : 0) | (set['\t'] ? c.tab : 0) | (set['.'] ? c.dot : 0) |
         (set['"'] ? c.quote : 0) | (set[','] ? c.comma : 0) | (set['*'] ? c.asterisk : 0);
}

/// The mask of the single byte `stop`.
template <class Mask>
[[gnu::always_inline]] inline Mask mask_of(const ByteClasses<Mask>& c, char stop) {
  assert(stop == ' ' || stop == '"');
  return stop == ' ' ? c.space : c.quote;
}

// The white space of a line: spaces, tabs, and its line end.
template <class Mask>
[[gnu::always_inline]] inline Mask white_space_of(const ByteClasses<Mask>& c) {
  return c.space | c.tab | c.control;
}

/// Cuts [rest.begin, stop) off `rest` into `field`; refuses an empty run, as take_run does.
template <class Line>
bool take_until(LineText<Line>& rest, std::uint32_t stop, LineText<Line>& field) {
  if (stop == rest.begin) return false;
  field = LineText<Line>{rest.line, rest.begin, stop};
  rest.begin = stop;
  return true;
}

template <class Line>
void skip_white_space(LineText<Line>& rest) {
  const auto not_white = [](const ByteClasses<>& c) { return ~white_space_of(c); };
  rest.begin = first_of(*rest.line, not_white, rest.begin, rest.end);
}

template <class Line>
bool scan_up_to(LineText<Line>& rest, char stop, LineText<Line>& field) {
  const auto stops = [stop](const ByteClasses<>& c) { return mask_of(c, stop); };
  return take_until(rest, first_of(*rest.line, stops, rest.begin, rest.end), field);
}

template <class Line>
bool scan_run(LineText<Line>& rest, const ByteSet& set, LineText<Line>& field) {
  const auto outside = [&set](const ByteClasses<>& c) { return ~mask_of(c, set); };
  return take_until(rest, first_of(*rest.line, outside, rest.begin, rest.end), field);
}

template <class Line>
bool scan_word(LineText<Line>& rest, LineText<Line>& field) {
  LineText<Line> word = rest;
  skip_white_space(word);
  const auto white = [](const ByteClasses<>& c) { return white_space_of(c); };
  if (!take_until(word, first_of(*rest.line, white, word.begin, word.end), field)) return false;
  rest.begin = word.begin;
  return true;
}

template <class Line>
LineText<Line> without_newline(LineText<Line> text) {
  if (!text.empty() && text.end == text.line->size) --text.end;
  return text;
}

template <class Line>
bool scan_to_line_end(LineText<Line>& rest, LineText<Line>& field) {
  // Ends before the LF when the rest reaches it; an empty rest at the line's end then stops
  // before its start, and is refused as an empty run is.
  const std::uint32_t stop = rest.end - (rest.end == rest.line->size ? 1 : 0);
  if (stop <= rest.begin) return false;
  return take_until(rest, stop, field);
}

template <class Line>
void trim_spaces(LineText<Line>& text) {
  if (text.empty()) return;
  const auto spaces = [](const ByteClasses<>& c) { return c.space; };
  // Most fields have no space at either end: then only the length rule is left.
  if (!is_set(*text.line, spaces, text.begin) && !is_set(*text.line, spaces, text.end - 1))
      [[likely]] {
    if (text.size() < 2) text.end = text.begin;
    return;
  }
  const auto kept = [](const ByteClasses<>& c) { return ~c.space; };
  const std::uint32_t begin = first_of(*text.line, kept, text.begin, text.end);
  // Past the last byte before the end that is not a space: after `begin` when there is one from
  // `begin` on; else at most `begin`.
  const std::uint32_t end = end_of_last(*text.line, kept, begin, text.end);
  if (end < begin + 2) {
    text.end = text.begin;
    return;
  }
  text.begin = begin;
  text.end = end;
}

}  // namespace quillon
