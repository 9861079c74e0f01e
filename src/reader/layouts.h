#pragma once

// The rules of the six input layouts, written once for any kind of line text. The general way
// reads a line as a std::string_view and its matchers look at the bytes (reader/patterns.h); the
// fast way reads most lines together with the classes of their bytes (fast/classified_text.h),
// and the same matchers answer from those. Either kind of text offers size(), empty(), front(),
// operator[] and remove_prefix(), and the matchers skip_white_space, scan_up_to, scan_run,
// scan_word, scan_to_line_end, without_newline and trim_spaces, with one contract for both.
//
// A `line` here is one line as the line source hands it out: its text, then its LF when it has
// one, and no other LF.

#include <cstddef>
#include <string_view>

#include "reader/area_record.h"
#include "reader/patterns.h"
#include "text/trim_spaces.h"

namespace quillon {

/// Lines shorter than this, their LF counted, never hold a record.
inline constexpr std::size_t kShortestLine = 4;

inline constexpr ByteSet kSeparatorA = byte_set(" .");
inline constexpr ByteSet kQuotes = byte_set("\"");
inline constexpr ByteSet kSeparatorE = byte_set("\" ,\t");
inline constexpr ByteSet kMarkerF = byte_set(" *\t");
inline constexpr ByteSet kSeparatorF = byte_set(" .\t");

/// The description of a layout F line that has none. Its bytes sit at the front of a buffer of
/// 64 bytes, so that the fast way may copy it as it copies fields, in fixed blocks that run past
/// the end.
inline constexpr char kNoDescriptionBytes[64] = "Not available";
inline constexpr std::string_view kNoDescription{kNoDescriptionBytes, 13};

/// Empty text at the start of `line`: where each layout starts the fields it cuts. A field that
/// stays so keeps the line it was meant to come from, which spares the fast way a text without
/// one to test for.
inline std::string_view nothing_at(std::string_view line) {
  return line.substr(0, 0);
}

/// The bytes of a piece of text, as the record shows them.
inline std::string_view text_view(std::string_view text) {
  return text;
}

/// Whether a line may hold a record in every layout but B: at least four bytes long, and with a
/// first word of at least two bytes. Every other line is passed over silently.
template <class Text>
bool may_hold_record(Text line) {
  if (line.size() < kShortestLine) return false;
  // The first word is long enough once two bytes of it are seen; the rest of it is not needed.
  skip_white_space(line);
  return line.size() >= 2 && !is_white_space(line[1]);
}

/// Trims both fields and sets them as the record's: trimming may empty them, and that still
/// makes a record.
template <class Text>
ReadResult trimmed_record(Text tag, Text description, AreaRecord& record) {
  trim_spaces(tag);
  trim_spaces(description);
  record.areatag = text_view(tag);
  record.areadescription = text_view(description);
  return ReadResult::Record;
}

/// The end shared by layouts A, C and E: both fields must have been found.
template <class Text>
ReadResult finish_fields(Text tag, Text description, AreaRecord& record) {
  if (tag.empty() || description.empty()) return ReadResult::FormatError;
  return trimmed_record(tag, description, record);
}

/// Layout A: "areatag ........ areadescription".
template <class Text>
ReadResult read_layout_a(Text line, AreaRecord& record) {
  Text rest = line;
  const Text none = nothing_at(line);
  Text tag = none, separator = none, description = none;
  if (scan_up_to(rest, ' ', tag) && scan_run(rest, kSeparatorA, separator)) {
    scan_to_line_end(rest, description);
  }
  return finish_fields(tag, description, record);
}

/// Layout C: "areatag         \"areadescription\"". The quotes stay part of the description.
template <class Text>
ReadResult read_layout_c(Text line, AreaRecord& record) {
  Text rest = line;
  const Text none = nothing_at(line);
  Text tag = none, description = none;
  if (scan_up_to(rest, ' ', tag)) scan_to_line_end(rest, description);
  return finish_fields(tag, description, record);
}

/// Layouts D and E begin alike: the line, stripped of its spaces, must open with a quote. Returns
/// what follows that quote, or empty text when the line does not open with one.
template <class Text>
Text after_opening_quote(Text line) {
  trim_spaces(line);
  if (!line.empty() && line.front() == '"') [[likely]] {
    line.remove_prefix(1);
  } else {
    line.remove_prefix(line.size());
  }
  return line;
}

/// Layout D: "\"areatag\",\"areadescription\"". Whatever stands between the two quoted parts is
/// dropped, comma or not.
template <class Text>
ReadResult read_layout_d(Text line, AreaRecord& record) {
  Text rest = after_opening_quote(line);
  const Text none = nothing_at(line);
  Text tag = none, skipped = none, description = none;
  if (scan_up_to(rest, '"', tag) && scan_run(rest, kQuotes, skipped) &&
      scan_up_to(rest, '"', skipped) && scan_run(rest, kQuotes, skipped)) {
    scan_up_to(rest, '"', description);
  }
  if (tag.empty() || description.empty()) return ReadResult::FormatError;
  // A description without its closing quote runs on to the line's end; its LF must not reach
  // the output, where it would break the record over two lines.
  return trimmed_record(tag, without_newline(description), record);
}

/// Layout E: "\"areatag\",areadescription". The separator swallows quotes, spaces, commas and
/// tabs, so a quoted description loses its opening quote but keeps its closing one.
template <class Text>
ReadResult read_layout_e(Text line, AreaRecord& record) {
  Text rest = after_opening_quote(line);
  const Text none = nothing_at(line);
  Text tag = none, separator = none, description = none;
  if (scan_up_to(rest, '"', tag) && scan_run(rest, kSeparatorE, separator)) {
    scan_to_line_end(rest, description);
  }
  return finish_fields(tag, description, record);
}

/// Layout F: "[*] areatag ..... areadescription". Never a format error: a tag the scan does not
/// reach is empty, and a description it does not reach is "Not available".
template <class Text>
ReadResult read_layout_f(Text line, AreaRecord& record) {
  Text rest = line;
  const Text none = nothing_at(line);
  Text skipped = none, tag = none, description = none;
  if (scan_run(rest, kMarkerF, skipped) && scan_word(rest, tag) &&
      scan_run(rest, kSeparatorF, skipped) && scan_to_line_end(rest, description)) {
    trim_spaces(description);
    record.areadescription = text_view(description);
  } else {
    record.areadescription = kNoDescription;
  }
  trim_spaces(tag);
  record.areatag = text_view(tag);
  return ReadResult::Record;
}

/// What a line is in a layout other than B: one that cannot hold a record is passed over, and
/// the layout reads the others.
template <InputFormat kFormat, class Text>
LineEffect read_line(Text line, AreaRecord& record) {
  static_assert(kFormat != InputFormat::B && kFormat != InputFormat::None);
  if (!may_hold_record(line)) return LineEffect::PassedOver;
  const auto effect = [](ReadResult result) {
    return result == ReadResult::Record ? LineEffect::Record : LineEffect::FormatError;
  };
  if constexpr (kFormat == InputFormat::A) return effect(read_layout_a(line, record));
  if constexpr (kFormat == InputFormat::C) return effect(read_layout_c(line, record));
  if constexpr (kFormat == InputFormat::D) return effect(read_layout_d(line, record));
  if constexpr (kFormat == InputFormat::E) return effect(read_layout_e(line, record));
  if constexpr (kFormat == InputFormat::F) return effect(read_layout_f(line, record));
}

/// Layout B, "areatag\n areadescription": the tag line. Only the length rule picks tag lines
/// here, not the first-word rule; a line led by a space or a CR, or of white space alone (led by
/// a tab, VT or FF), names no tag and is passed over: then returns false. The tag is taken as the
/// word conversion finds it and, unlike every other field, never trimmed: a tag of one byte
/// stays.
template <class Text>
bool read_tag_line_b(Text line, Text& tag) {
  if (line.size() < kShortestLine || line.front() == ' ' || line.front() == '\r') return false;
  return scan_word(line, tag);
}

/// Layout B: the description line after a tag line, indented by at least one space; false when
/// the line is not indented, a format error.
template <class Text>
bool read_description_line_b(Text line, Text& description) {
  if (line.empty() || line.front() != ' ') return false;
  // The indent goes with the spaces the trim removes; dropped first, it leaves the trim less to
  // do.
  description = without_newline(line);
  description.remove_prefix(1);
  trim_spaces(description);
  return true;
}

/// What a line is in layout B, which reads two lines a record: right after a tag line
/// (`description_due`), the description line, whose text goes to `field`, or a format error;
/// else a tag line, whose tag goes to `field`, or a line passed over.
template <class Text>
LineEffect read_line_b(Text line, bool description_due, Text& field) {
  if (description_due) {
    return read_description_line_b(line, field) ? LineEffect::Record : LineEffect::FormatError;
  }
  return read_tag_line_b(line, field) ? LineEffect::TagLine : LineEffect::PassedOver;
}

/// Every byte the patterns of `format` name: the white space of the word rule, which every
/// layout meets, and the layout's own. The fast way classifies these and no others.
constexpr ByteSet bytes_named(InputFormat format) {
  ByteSet named = kWhiteSpace;
  const auto add = [&named](const ByteSet& set) {
    for (std::size_t i = 0; i < set.size(); ++i) named[i] = named[i] || set[i];
  };
  switch (format) {
    case InputFormat::A:
      add(kSeparatorA);
      break;
    case InputFormat::D:
      add(kQuotes);
      break;
    case InputFormat::E:
      add(kQuotes);
      add(kSeparatorE);
      break;
    case InputFormat::F:
      add(kMarkerF);
      add(kSeparatorF);
      break;
    case InputFormat::B:
    case InputFormat::C:
    case InputFormat::None:
      break;
  }
  return named;
}

}  // namespace quillon
