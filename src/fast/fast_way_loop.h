#pragma once

// The fast way's loop, for one classifier and one layout. Included by the source of each
// instruction set, which builds it with that set: what is not a template over the classifier is
// always inlined (see fast/classified_text.h).

#include <bit>
#include <cassert>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string_view>
#include <type_traits>

#include "fast/classified_text.h"
#include "fast/fast_way.h"
#include "fast/quoted_fields.h"
#include "output/output_writer.h"
#include "reader/layouts.h"
#include "reader/line_source.h"
#include "reader/record_reader.h"

namespace quillon {

// The byte classes each layout's patterns name, beside line breaks, tabs and spaces.
constexpr unsigned classes_of(InputFormat format) {
  const ByteSet named = bytes_named(format);
  return (named['.'] ? unsigned{kDotClass} : 0u) | (named['"'] ? unsigned{kQuoteClass} : 0u) |
         (named[','] ? unsigned{kCommaClass} : 0u) | (named['*'] ? unsigned{kAsteriskClass} : 0u);
}

// Whether the classes of `format` tell every byte its patterns name: below 0x20 (a tab, or a
// line break, which a classified line holds only at its end), a space, or an optional class.
constexpr bool classes_cover(InputFormat format) {
  const ByteSet named = bytes_named(format);
  const ByteSet classified = byte_set(" .\",*");
  for (std::size_t byte = 0x20; byte < named.size(); ++byte) {
    if (named[byte] && !classified[byte]) return false;
  }
  return true;
}
constexpr bool classes_cover_every_layout() {
  for (const InputFormat format : kLayouts) {
    if (!classes_cover(format)) return false;
  }
  return true;
}
static_assert(classes_cover_every_layout());

// The copies of the fields (copy_field) read 64 bytes from a field's start at least and up to 31
// bytes after its end, and write as far: a line is taken only when this many bytes of the text
// follow its end. A line is taken only when two windows follow its start, or, for a longer line,
// its window.
inline constexpr std::size_t kCopyReadAhead = 64;
inline constexpr std::size_t kReadAhead = 2 * kWindowSize;
static_assert(kLongestClassifiedLine<std::uint64_t> - 1 + kCopyReadAhead <= kReadAhead);

// A record is appended only when this many bytes of the output buffer are free beyond the text
// of the lines it comes from: the frame of the output line, the constant description that
// layout F may add, and the copies' overrun.
inline constexpr std::size_t kRecordRoom = kOutputLineFrame + kNoDescription.size() + 64;
// The output room asked for: a record of the longest lines.
inline constexpr std::size_t kOutputRoom = 2 * kLineLimit + kRecordRoom;
// The room a record of classified lines takes at most.
inline constexpr std::size_t kClassifiedRecordRoom =
    2 * kLongestClassifiedLine<std::uint64_t> + kRecordRoom;

// The line breaks of the window at `bytes`, and its tabs when kClasses names them.
template <class Classifier, unsigned kClasses>
[[gnu::always_inline]] inline std::uint64_t line_breaks(const char* bytes) {
  const typename Classifier::Window window = Classifier::load(bytes);
  if constexpr ((kClasses & kTabClass) != 0) {
    return Classifier::below_space(window) & ~Classifier::equal_to(window, '\t');
  }
  return Classifier::below_space(window);
}

// Hands the long line at `at`, whose first line break is at `end` or, when `end` is zero, lies
// past its first `offset` bytes, to `take` as a LongLine. False when the fast way does not take
// the line: not whole in the text, with a line break that does not end it, or longer than the
// line source hands out whole.
template <class Classifier, unsigned kClasses, class Take>
bool with_long_line(char* at, std::size_t end, std::size_t offset, const char* text_end,
                    Take&& take) {
  for (; end == 0; offset += kWindowSize) {
    if (offset > kLineLimit || text_end - (at + offset) < static_cast<std::ptrdiff_t>(kReadAhead)) {
      return false;
    }
    if (const std::uint64_t breaks = line_breaks<Classifier, kClasses>(at + offset); breaks != 0) {
      end = offset + lowest_set(breaks);
    }
  }
  // An end found here has the copies' read-ahead after it (two windows follow the window it is
  // in); the last byte of a line's second window, handed on by with_line, may not.
  if (text_end - (at + end) < static_cast<std::ptrdiff_t>(kCopyReadAhead)) return false;
  const std::size_t end_size = line_end_size(at + end);
  if (end_size == 0 || !is_whole_line(end + 1)) return false;
  // Its first window is classified again: handed on from with_line, those classes cost the
  // loop's common lines more than this costs a long line (they kept more on the stack).
  const LongLine<Classifier, kClasses> line{
      at, classify_bytes<kClasses, Classifier>(at),
      classify_bytes<kClasses, Classifier>(at + end + 1 - kWindowSize),
      static_cast<std::uint32_t>(end + 1)};
  return take(whole(line), static_cast<std::uint32_t>(end + end_size));
}

// Classifies the line at `at` in one window, or in two, and hands its text and the bytes it
// takes up to `take`; a longer line goes to `take` as a long line. Returns false, with `take` not
// called, when the fast way does not take the line; else what `take` returns.
template <class Classifier, unsigned kClasses, class Take>
bool with_line(char* at, const ByteClasses<>& classes, const char* text_end, Take&& take) {
  ClassifiedLine<Classifier> line{at, classes};
  if ((line.classes.control & bits_below<std::uint64_t>(kLongestClassifiedLine<std::uint64_t>)) !=
      0) [[likely]] {
    const std::uint32_t end = lowest_set(line.classes.control);
    const std::size_t end_size = line_end_size(at + end);
    if (end_size == 0) return false;
    line.size = end + 1;
    return take(whole(line), static_cast<std::uint32_t>(end + end_size));
  }
  // The second window lies within the read-ahead of a line's start. Its line breaks come first:
  // a line that goes on past it does not need its other classes.
  std::uint32_t end = kLongestClassifiedLine<std::uint64_t>;
  if (line.classes.control == 0) {
    const std::uint64_t breaks = line_breaks<Classifier, kClasses>(at + kWindowSize);
    if ((breaks & bits_below<std::uint64_t>(kLongestWideLine - kWindowSize)) == 0) {
      return with_long_line<Classifier, kClasses>(at, breaks != 0 ? kLongestWideLine : 0,
                                                  2 * kWindowSize, text_end, take);
    }
    end = kWindowSize + lowest_set(breaks);
  }
  WideLine<Classifier> wide{at, line.classes,
                            classify_bytes<kClasses, Classifier>(at + kWindowSize)};
  // The copies of its fields may read past the two windows.
  if (text_end - (at + end) < static_cast<std::ptrdiff_t>(kCopyReadAhead)) return false;
  const std::size_t end_size = line_end_size(at + end);
  if (end_size == 0) return false;
  wide.size = end + 1;
  return take(whole(wide), static_cast<std::uint32_t>(end + end_size));
}

// with_line for a line not yet classified. (Kept apart from the function above, which does the
// work: folded into it, the short lines of layout E took 4 % more instructions.)
template <class Classifier, unsigned kClasses, class Take>
bool with_line(char* at, const char* text_end, Take&& take) {
  return with_line<Classifier, kClasses>(at, classify_bytes<kClasses, Classifier>(at), text_end,
                                         take);
}

// The classes of `classes` for the bytes from `count` on.
template <class Mask>
[[gnu::always_inline]] inline ByteClasses<Mask> shifted(const ByteClasses<Mask>& classes,
                                                        std::uint32_t count) {
  return ByteClasses<Mask>{classes.control >> count, classes.space >> count, classes.tab >> count,
                           classes.dot >> count,     classes.quote >> count, classes.comma >> count,
                           classes.asterisk >> count};
}

// with_line for the line after `previous`, a line in one window which takes up `consumed`
// bytes: when it ends within the window of `previous`, its classes are those already there.
template <class Classifier, unsigned kClasses, class Take>
bool with_next_line(const ClassifiedLine<Classifier>& previous, std::uint32_t consumed, char* at,
                    const char* text_end, Take&& take) {
  if (consumed < kWindowSize) {
    // The bits of the bytes past the window are not known: the line and the bit after it must
    // lie before them.
    const std::uint32_t known = kWindowSize - consumed;
    ClassifiedLine<Classifier> line{at, shifted(previous.classes, consumed)};
    if ((line.classes.control & bits_below<std::uint64_t>(known - 1)) != 0) {
      // As in with_line: kept apart there, since a shared helper cost two instructions a line.
      const std::uint32_t end = lowest_set(line.classes.control);
      const std::size_t end_size = line_end_size(at + end);
      if (end_size == 0) return false;
      line.size = end + 1;
      return take(whole(line), static_cast<std::uint32_t>(end + end_size));
    }
  }
  return with_line<Classifier, kClasses>(at, text_end, take);
}

// Copies a field in blocks of 32 bytes: 64 bytes whatever its size, more for a longer field
// (`kLong`: one not from a line in one window), up to 31 bytes after it. Reads and writes past
// the field, which only the fast way may do, with the read-ahead and the room it keeps.
template <class Classifier, bool kLong>
[[gnu::always_inline]] inline char* copy_field_over(char* to, std::string_view field) {
  Classifier::copy32(to, field.data());
  Classifier::copy32(to + 32, field.data() + 32);
  if constexpr (kLong) {
    for (std::size_t done = 64; done < field.size(); done += 32) {
      Classifier::copy32(to + done, field.data() + done);
    }
  }
  return to + field.size();
}

// Commits the output up to `to` and flushes it, and returns the new free part: empty when writing
// has failed. Kept out of the loop, which rarely needs it. A template over the classifier, as
// what follows, so that each instruction set builds its own copy under its own name, and the
// linker never picks one set's copy for another.
template <class Classifier>
[[gnu::noinline]] OutputRoom next_room(OutputWriter& out, char* to) {
  commit_output(out, to);
  return output_room(out, kOutputRoom);
}

// Whether the `lines` lines at `at`, which the fast way did not take, hold a tab.
template <class Classifier>
inline bool holds_tab(const char* at, const char* text_end, int lines) {
  const char* end = at;
  for (; lines > 0 && end != text_end; --lines) {
    const auto* lf = static_cast<const char*>(std::memchr(end, '\n', text_end - end));
    end = lf != nullptr ? lf + 1 : text_end;
  }
  return std::memchr(at, '\t', end - at) != nullptr;
}

template <class Text>
inline constexpr bool kOneWindow = false;
template <class Classifier>
inline constexpr bool kOneWindow<LineText<ClassifiedLine<Classifier>>> = true;

// One run of the loop: where it reads and writes, and what it has counted.
struct LoopState {
  OutputWriter& out;
  // The next line, and the end of the text read in.
  char* at;
  const char* text_end;
  // Past this, the read-ahead a line needs may not follow its start.
  const char* last_line;
  // The free part of the output buffer, and where the next record goes in it; `to` is null once
  // writing has failed and the output has no room left.
  OutputRoom room;
  char* to;
  // Past this, the room may be too small for a record of classified lines.
  char* last_record;
  // The records appended and the lines passed over: every line taken is one or the other, or in
  // layout B half a record.
  std::int64_t records = 0;
  std::int64_t passed_over = 0;
};

// Hands the output written so far on, and takes the buffer's free part anew; false when writing
// has failed.
template <class Classifier>
inline bool flush_output(LoopState& loop) {
  loop.room = next_room<Classifier>(loop.out, loop.to);
  loop.to = loop.room.begin;
  if (loop.to == nullptr) return false;
  loop.last_record = loop.room.end - kClassifiedRecordRoom;
  return true;
}

// Appends the record of `tag` and `description`, which come from the `lines` bytes of text of a
// line of kind `Text` and, in layout B, of one of kind `Next`; false when the output has no room
// for it, even once flushed.
template <class Classifier, class Text, class Next = Text>
inline bool append_record(LoopState& loop, std::string_view tag, std::string_view description,
                          std::size_t lines) {
  constexpr bool kLong = !kOneWindow<Text> || !kOneWindow<Next>;
  if constexpr (kLong) {
    // Classified lines always fit before last_record; longer ones may not.
    if (loop.room.end - loop.to < static_cast<std::ptrdiff_t>(lines + kRecordRoom)) {
      if (!flush_output<Classifier>(loop)) return false;
      if (loop.room.end - loop.to < static_cast<std::ptrdiff_t>(lines + kRecordRoom)) return false;
    }
  }
  loop.to = put_output_line<true>(loop.to, tag, description, copy_field_over<Classifier, kLong>);
  ++loop.records;
  return true;
}

// Takes the line at loop.at, in a layout of one line a record, and moves on past it; false when
// the line is left to the general way.
template <class Classifier, InputFormat kFormat, class Text>
inline bool take_line(LoopState& loop, const Text& line, std::uint32_t consumed) {
  AreaRecord record;
  LineEffect effect;
  if constexpr (kOneWindow<Text>) {
    effect = read_classified_line<kFormat>(line, record);
  } else {
    effect = read_longer_line<kFormat>(line, record);
  }
  switch (effect) {
    case LineEffect::PassedOver:
      ++loop.passed_over;
      break;
    case LineEffect::Record:
      if (!append_record<Classifier, Text>(loop, record.areatag, record.areadescription,
                                           consumed)) {
        return false;
      }
      break;
    case LineEffect::TagLine:
    case LineEffect::FormatError:
      return false;
  }
  loop.at += consumed;
  return true;
}

// Takes layout B's description line after the tag line at loop.at, which takes up `consumed`
// bytes, and moves on past both.
template <class Classifier, class Text>
struct TakeDescription {
  LoopState& loop;
  const Text& tag;
  std::uint32_t consumed;

  template <class Next>
  bool operator()(const Next& line, std::uint32_t line_consumed) const {
    Next description;
    if (read_line_b(line, true, description) != LineEffect::Record ||
        !append_record<Classifier, Text, Next>(loop, text_view(tag), text_view(description),
                                               consumed + line_consumed)) {
      return false;
    }
    loop.at += consumed + line_consumed;
    return true;
  }
};

// Takes layout B's line at loop.at: a line passed over, or a tag line and the description line
// after it; moves on past them, or returns false when they are left to the general way.
template <class Classifier, unsigned kClasses, class Text>
inline bool take_lines_b(LoopState& loop, const Text& line, std::uint32_t consumed) {
  Text tag;
  switch (read_line_b(line, false, tag)) {
    case LineEffect::PassedOver:
      ++loop.passed_over;
      loop.at += consumed;
      return true;
    case LineEffect::TagLine:
      break;
    case LineEffect::Record:
    case LineEffect::FormatError:
      return false;
  }
  if (loop.at + consumed > loop.last_line) return false;
  const TakeDescription<Classifier, Text> take{loop, tag, consumed};
  if constexpr (kOneWindow<Text>) {
    return with_next_line<Classifier, kClasses>(*line.line, consumed, loop.at + consumed,
                                                loop.text_end, take);
  } else {
    return with_line<Classifier, kClasses>(loop.at + consumed, loop.text_end, take);
  }
}

// What with_line hands each line to: the line's layout takes it.
template <class Classifier, InputFormat kFormat, unsigned kClasses>
struct TakeLine {
  LoopState& loop;

  template <class Text>
  bool operator()(const Text& line, std::uint32_t consumed) const {
    if constexpr (kFormat == InputFormat::B) {
      return take_lines_b<Classifier, kClasses>(loop, line, consumed);
    } else {
      return take_line<Classifier, kFormat>(loop, line, consumed);
    }
  }
};

// Lists of short lines are read a window at a time: the window at a line's start is classified
// once, and the common lines that end in it are cut from its masks (cut_short_lines). Each
// addition of a line's start, or of a field's end, to the mask of the bytes a field may hold
// carries through that field to the byte after it: so one addition finds the end of every line's
// tag, another the end of every separator. The first other line goes to the layout's own rules,
// as every line of other lists does.

// The lines are short when the first four windows of the text hold a line end every this many
// bytes or more often. Above it, the cut takes too few lines a window to pay for the masks it
// makes, and the loop that reads each line by itself does better (measured on lists of lines of
// one size: layout B's records take two lines, and the cut of layout D's quotes costs most).
constexpr std::uint32_t longest_short_line(InputFormat format) {
  switch (format) {
    case InputFormat::B:
      return 16;
    case InputFormat::D:
      return 24;
    default:
      return 32;
  }
}

// Whether the lines at the front of the reader's unread text are short. (The line ends are
// counted bit by bit: SSE2 has no instruction to count them at once.)
template <class Classifier, InputFormat kFormat>
bool starts_with_short_lines(RecordReader& reader) {
  constexpr std::size_t kWindows = 4;
  const std::span<char> text = unread_text(reader.lines);
  if (text.size() < kWindows * kWindowSize) return false;
  std::uint32_t line_ends = 0;
  for (std::size_t window = 0; window < kWindows; ++window) {
    const char* const bytes = text.data() + window * kWindowSize;
    for (std::uint64_t ends = Classifier::equal_to(Classifier::load(bytes), '\n'); ends != 0;
         ends &= ends - 1) {
      ++line_ends;
    }
  }
  return line_ends * longest_short_line(kFormat) >= kWindows * kWindowSize;
}

// What cut_short_lines did: where the output has come to, the bytes it took, the records it
// appended and the lines it passed over.
struct ShortLinesCut {
  char* to;
  std::uint32_t bytes;
  std::uint32_t records;
  std::uint32_t passed_over;
};

// The shortest line cut: a tag of two bytes, a separator, a description of one and the LF
// (layout B's two lines a record hold more).
inline constexpr std::uint32_t kShortestCutLine = 5;
// The records of one window's lines need no more room than one record of classified lines: the
// lines hold at most kWindowSize bytes; a record takes at most its line's bytes and the frame,
// less the separator and the line end; the copies of the last one run past it.
static_assert(kWindowSize + kWindowSize / kShortestCutLine * (kOutputLineFrame - 2) +
                  kCopyReadAhead <=
              kClassifiedRecordRoom);

// `Classifier`, its constants held from one window to the next (Classifier::held).
template <class Classifier>
struct HeldConstants {
  using Window = typename Classifier::Window;
  static Window load(const char* bytes) { return Classifier::load(bytes); }
  // The mask of the top bits too, where the classifier takes it from its caller.
  static std::uint64_t below_space(const Window& window) {
    if constexpr (requires { Classifier::below_space(window, Classifier::held('\xE0')); }) {
      return Classifier::below_space(window, Classifier::held('\xE0'));
    } else {
      return Classifier::below_space(window);
    }
  }
  static std::uint64_t equal_to(const Window& window, char byte) {
    return Classifier::equal_to(window, Classifier::held(byte));
  }
};

// For each bit of `ends`, the first of the spaces right before it, or the bit itself when the
// byte before it is no space: each run of spaces that reaches a bit is filled back from it, the
// reach doubled each step. (Spaces alone between two bits leave the later one none.)
[[gnu::always_inline]] inline std::uint64_t before_spaces(std::uint64_t ends,
                                                          std::uint64_t spaces) {
  std::uint64_t filled = ends;
  for (std::uint32_t reach = 1; reach < kWindowSize; reach *= 2) {
    filled |= spaces & (filled >> reach);
    spaces &= spaces >> reach;
  }
  return filled & ~(filled << 1);
}

// Cuts the common lines at the front of the window at `window`. The layout's rules are checked
// on every line of the window at once, as masks: each rule a common line keeps sets a bit where
// a line breaks it. The lines before the first such bit that lie whole in the window are cut in
// one go, each field's start and end the next bit of its mask; the blank lines among them are
// passed over. `window` lies within the text with its read-ahead, and `to` has the room of a
// record of classified lines. A line whole in the window has its fields' copies within the
// window's read-ahead (kReadAhead).
//
// Each rule's bit lies within the line that breaks it, at or before its end, once the rules
// before it hold: so no line before the first bit breaks any. Each addition stops at a line's
// end (no field nor separator holds a control byte), so no line's masks reach into the next.
template <class Classifier, InputFormat kFormat, unsigned kClasses>
inline ShortLinesCut cut_short_lines(const char* const window, char* to) {
  static_assert((kClasses & kTabClass) == 0);
  // The constants of the compares are held from one window to the next.
  using Held = HeldConstants<Classifier>;
  const ByteClasses<> c = classify_bytes<kClasses, Held>(window);
  const typename Classifier::Window bytes = Classifier::load(window);
  const std::uint64_t lf = Held::equal_to(bytes, '\n');
  // The CR of each CR LF pair.
  const std::uint64_t crlf = Held::equal_to(bytes, '\r') & (lf >> 1);
  // A line ends at its LF or at the CR before it, and starts after its LF; a blank line starts
  // where it ends. Every other line is meant to hold a record.
  const std::uint64_t ends = c.control & ~(crlf << 1);
  const std::uint64_t starts = (lf << 1) | 1;
  const std::uint64_t blank = starts & ends;
  const std::uint64_t lines = starts & ~ends;
  // The bytes that end a word: a space or the line's end (no tab is classified here).
  const std::uint64_t word_stops = c.space | c.control;
  // Where a line breaks the common pattern: a control byte that is no line end, and the rules
  // of each layout below.
  std::uint64_t broken = ends & ~lf & ~crlf;
  // Each field's first byte, and the byte after its last.
  std::uint64_t tag_starts = lines, tag_ends = 0, description_starts = 0, description_ends = 0;
  if constexpr (kFormat == InputFormat::B) {
    // A tag line: four bytes or more, its line end folded, led by a byte that is neither a
    // space nor a line end; its tag is its first word, of any size, and the rest of it is
    // dropped. Any other line before a tag line is passed over.
    tag_starts = lines & ~c.space & ~(ends >> 1 | ends >> 2);
    tag_ends = (~word_stops + tag_starts) & word_stops;
    // The line after a tag line is its description line: led by a space, then the description
    // up to the line end.
    const std::uint64_t after_tags = (~starts + (tag_starts << 1)) & starts;
    broken |= after_tags & ~c.space;
    description_starts = (c.space + after_tags) & ~c.space;
    description_ends = (~ends + description_starts) & ends;
  } else if constexpr (kFormat == InputFormat::D || kFormat == InputFormat::E) {
    // Opened by a quote, and a tag up to the next quote, of two bytes at least, that neither
    // starts nor ends with a space: the trim leaves it whole.
    const std::uint64_t quote_stops = c.quote | c.control;
    broken |= (lines & ~c.quote) | ((lines << 1) & (c.quote | word_stops));
    tag_starts = lines << 1;
    tag_ends = (~quote_stops + tag_starts) & quote_stops;
    broken |= (tag_ends & c.control) | ((lines << 2) & tag_ends) | ((tag_ends >> 1) & c.space);
    if constexpr (kFormat == InputFormat::D) {
      // "tag","description": one byte that is no quote after the tag's quote, and the quote that
      // opens a description, not empty and with no space at either end, up to the next quote or
      // the line end (as the layout reads it: what follows its closing quote is dropped).
      broken |= ((tag_ends << 1) & quote_stops) | ((tag_ends << 2) & ~c.quote);
      description_starts = tag_ends << 3;
      description_ends = (~quote_stops + description_starts) & quote_stops;
      broken |=
          (description_starts & (c.space | description_ends)) | ((description_ends >> 1) & c.space);
    } else {
      // "tag",description: the separator of quotes, spaces and commas, then a description up to
      // the line end.
      const std::uint64_t separator = mask_of(c, kSeparatorE);
      description_starts = (separator + tag_ends) & ~separator;
    }
  } else {
    // A first word of two bytes or more, found past the leading spaces in layout F; a tag of
    // two bytes or more: the first word in layouts A and C, the word after the marker in
    // layout F, whose lines must open with one.
    const std::uint64_t first_words =
        kFormat == InputFormat::F ? (c.space + lines) & ~c.space : lines;
    broken |= (first_words | first_words << 1) & word_stops;
    if constexpr (kFormat == InputFormat::F) {
      const std::uint64_t marker = mask_of(c, kMarkerF);
      broken |= lines & ~marker;
      tag_starts = (marker + lines) & ~marker;
      broken |= (tag_starts | tag_starts << 1) & word_stops;
    }
    // For each tag, the word stop that ends it, which must be a space: the separator follows.
    // (A tag that ends at the line end leaves the description there, which breaks the rule
    // below.)
    tag_ends = (~word_stops + tag_starts) & word_stops;
    // Layout C's description starts past the spaces after its tag, which the trim drops.
    const std::uint64_t separator = kFormat == InputFormat::C   ? c.space
                                    : kFormat == InputFormat::A ? mask_of(c, kSeparatorA)
                                                                : mask_of(c, kSeparatorF);
    description_starts = (separator + tag_ends) & ~separator;
  }
  if constexpr (kFormat != InputFormat::D) {
    // The description must not be empty: it starts before the line end (in layout D, a rule
    // above says so). It runs to the line end, less the spaces the trim drops there. (A line of
    // spaces alone, which would join the line before, breaks the rules above.)
    broken |= description_starts & c.control;
    if constexpr (kFormat != InputFormat::B) description_ends = ends & ~blank;
    if (((description_ends >> 1) & c.space) != 0) {
      description_ends = before_spaces(description_ends, c.space);
    }
  }
  // The trim empties a description of one byte: it starts where it ends.
  // (Rare: a test and a branch cost less than the two changes.)
  if (const std::uint64_t one_byte = description_starts & (description_ends >> 1); one_byte != 0)
      [[unlikely]] {
    description_starts ^= one_byte ^ (one_byte << 1);
  }
  // The lines cut: those whose end lies in the window, a CR LF's LF too (a CR in the last byte
  // is not known to be one, and breaks its line); in layout B, up to a description line.
  ShortLinesCut cut{to, 0, 0, 0};
  std::uint64_t cut_ends = ends & ~broken & (broken - 1);
  if constexpr (kFormat == InputFormat::B) cut_ends &= ~((~ends + tag_starts) & ends);
  if (cut_ends == 0) return cut;
  const std::uint32_t last_end = highest_set(cut_ends);
  const std::uint64_t cut_part = ~std::uint64_t{0} >> (kMaskBits<std::uint64_t> - 1 - last_end);
  // Each record cut has one bit in each field's mask, and the bits of the lines after the cut
  // come after them: the records end with the tag starts cut.
  tag_starts &= cut_part;
  // Every other line cut is passed over: in layout B, the lines that are neither a tag line nor
  // its description line; elsewhere, the blank lines, as every other line of the cut holds a
  // record. (Counted before the records, so that no count waits out their loop.)
  if constexpr (kFormat == InputFormat::B) {
    std::uint32_t lines_cut = 0;
    for (std::uint64_t line_ends = ends & cut_part; line_ends != 0; line_ends &= line_ends - 1) {
      ++lines_cut;
    }
    cut.passed_over = lines_cut;
  } else {
    for (std::uint64_t blanks = blank & cut_part; blanks != 0; blanks &= blanks - 1) {
      ++cut.passed_over;
    }
  }
  const auto put_records = [&](auto copy) {
    for (; tag_starts != 0; tag_starts &= tag_starts - 1) {
      // (Offsets of 64 bits: their differences then need no register of their own.)
      const std::size_t tag = lowest_set(tag_starts);
      const std::size_t description = lowest_set(description_starts);
      const std::size_t tag_end = lowest_set(tag_ends);
      const std::size_t description_end = lowest_set(description_ends);
      cut.to = put_output_line<true>(
          cut.to, std::string_view(window + tag, tag_end - tag),
          std::string_view(window + description, description_end - description), copy);
      ++cut.records;
      tag_ends &= tag_ends - 1;
      description_starts &= description_starts - 1;
      description_ends &= description_ends - 1;
    }
  };
  // A field is shorter than its line, line end included: where no line cut holds more than 33
  // bytes, each field fits one copy of 32 bytes. A longer line takes in byte 33 of the window,
  // and is the only one: the next line start, or the end of the cut, after the last start at or
  // before byte 33 tells.
  const std::uint32_t last_start = highest_set(starts & bits_below<std::uint64_t>(34));
  constexpr std::uint64_t kNext33 = bits_below<std::uint64_t>(34) ^ 1;
  if ((((starts | ~cut_part) >> last_start) & kNext33) != 0) {
    put_records([](char* to, std::string_view field) {
      Classifier::copy32(to, field.data());
      return to + field.size();
    });
  } else {
    put_records(copy_field_over<Classifier, false>);
  }
  if constexpr (kFormat == InputFormat::B) cut.passed_over -= 2 * cut.records;
  // The last line cut ends in its LF, or in the CR of a CR LF.
  cut.bytes = last_end + 1 + static_cast<std::uint32_t>((crlf >> last_end) & 1);
  return cut;
}

// Flattened: every call in it is inlined, so that the layouts' rules meet the masks and the
// constant byte sets they are given, and fold to a few bit operations. Its parts, from flush_output
// to TakeLine, are not marked always_inline: inlined early, before the loop is flattened, they
// left each line's masks on the stack (6 % more instructions on short lines). With kShortLines,
// it cuts the common lines of each window at once before it reads a line by the layout's rules.
template <class Classifier, InputFormat kFormat, bool kTabs, bool kShortLines = false>
[[gnu::flatten]] LinesTaken fast_loop(RecordReader& reader, OutputWriter& out) {
  constexpr unsigned kClasses = classes_of(kFormat) | (kTabs ? kTabClass : 0u);
  LinesTaken taken;
  const std::span<char> text = unread_text(reader.lines);
  if (text.size() < kReadAhead) return taken;
  const OutputRoom room = output_room(out, kOutputRoom);
  if (room.end - room.begin < static_cast<std::ptrdiff_t>(kClassifiedRecordRoom)) return taken;
  LoopState loop{
      out,  text.data(), text.data() + text.size(),       text.data() + text.size() - kReadAhead,
      room, room.begin,  room.end - kClassifiedRecordRoom};
  const TakeLine<Classifier, kFormat, kClasses> take{loop};
  while (loop.at <= loop.last_line) {
    if (loop.to > loop.last_record) [[unlikely]] {
      // The output buffer is full: hand it on, and go on.
      if (!flush_output<Classifier>(loop)) break;
    }
    if constexpr (kShortLines) {
      const ShortLinesCut cut = cut_short_lines<Classifier, kFormat, kClasses>(loop.at, loop.to);
      loop.to = cut.to;
      loop.at += cut.bytes;
      loop.records += cut.records;
      loop.passed_over += cut.passed_over;
      if (cut.bytes > 0) continue;
    }
    if (!with_line<Classifier, kClasses>(loop.at, loop.text_end, take)) {
      taken.refused = !output_failed(out);
      break;
    }
  }
  if (!output_failed(out)) commit_output(out, loop.to);
  // A record takes two lines in layout B, one elsewhere.
  if (taken.refused && !kTabs) {
    taken.tab_met =
        holds_tab<Classifier>(loop.at, loop.text_end, kFormat == InputFormat::B ? 2 : 1);
  }
  taken.records = loop.records;
  taken.lines = (kFormat == InputFormat::B ? 2 * loop.records : loop.records) + loop.passed_over;
  pass_lines(reader.lines, static_cast<std::size_t>(loop.at - text.data()), taken.lines);
  return taken;
}

// The loop of `kFormat`, its own for short lines (with no tab classified).
template <class Classifier, InputFormat kFormat, bool kTabs>
LinesTaken fast_loop_in(RecordReader& reader, OutputWriter& out) {
  if constexpr (!kTabs) {
    if (starts_with_short_lines<Classifier, kFormat>(reader)) {
      return fast_loop<Classifier, kFormat, kTabs, true>(reader, out);
    }
  }
  return fast_loop<Classifier, kFormat, kTabs>(reader, out);
}

// The loop for the reader's layout, with tabs classified or not.
template <class Classifier, bool kTabs>
LinesTaken fast_loop_in_layout(RecordReader& reader, OutputWriter& out) {
  switch (reader.format) {
    case InputFormat::A:
      return fast_loop_in<Classifier, InputFormat::A, kTabs>(reader, out);
    case InputFormat::B:
      return fast_loop_in<Classifier, InputFormat::B, kTabs>(reader, out);
    case InputFormat::C:
      return fast_loop_in<Classifier, InputFormat::C, kTabs>(reader, out);
    case InputFormat::D:
      return fast_loop_in<Classifier, InputFormat::D, kTabs>(reader, out);
    case InputFormat::E:
      return fast_loop_in<Classifier, InputFormat::E, kTabs>(reader, out);
    case InputFormat::F:
      return fast_loop_in<Classifier, InputFormat::F, kTabs>(reader, out);
    case InputFormat::None:
      break;
  }
  return LinesTaken{};
}

// The loop of one instruction set: what convert_lines_sse2, _avx2 and _neon run.
template <class Classifier>
LinesTaken fast_loop_of_set(RecordReader& reader, OutputWriter& out, bool tabs) {
  return tabs ? fast_loop_in_layout<Classifier, true>(reader, out)
              : fast_loop_in_layout<Classifier, false>(reader, out);
}

}  // namespace quillon
