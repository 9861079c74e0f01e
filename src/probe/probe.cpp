#include "probe/probe.h"

#include <algorithm>
#include <bit>
#include <cstring>
#include <string>
#include <utility>

#include "reader/layouts.h"
#include "reader/patterns.h"

namespace quillon {

namespace {

// Whether the eight bytes at `from` may hold a control: a byte below 0x20, or DEL. Each test
// marks a byte of its kind, if there is one.
bool may_hold_control(const char* from) {
  constexpr std::uint64_t kOnes = 0x0101010101010101u;
  std::uint64_t bytes;
  std::memcpy(&bytes, from, 8);
  const std::uint64_t del = bytes ^ (0x7F * kOnes);  // a DEL becomes zero
  return ((((bytes - 0x20 * kOnes) & ~bytes) | ((del - kOnes) & ~del)) & (0x80 * kOnes)) != 0;
}

// Controls other than white space, which no text list holds. An escape that opens a colour
// code (ESC [) is text a terminal shows, as lists with coloured headings hold. Eight bytes
// without a control, as most text is, are passed at once.
std::uint64_t control_bytes_in(std::string_view text) {
  std::uint64_t count = 0;
  std::size_t i = 0;
  while (i < text.size()) {
    if (text.size() - i >= 8 && !may_hold_control(text.data() + i)) {
      i += 8;
      continue;
    }
    for (const std::size_t end = std::min(i + 8, text.size()); i < end; ++i) {
      const auto byte = static_cast<unsigned char>(text[i]);
      if (byte == 0x1B && i + 1 < text.size() && text[i + 1] == '[') continue;
      count += (byte < 0x20 && (byte < 0x09 || byte > 0x0D)) || byte == 0x7F;
    }
  }
  return count;
}

// Whether two texts are the very same bytes in the buffer.
bool same_view(std::string_view a, std::string_view b) {
  return a.data() == b.data() && a.size() == b.size();
}

// Whether two texts hold the same bytes; most that do are the very same view.
bool same_text(std::string_view a, std::string_view b) {
  return a.size() == b.size() && (a.data() == b.data() || a == b);
}

// A record as its output line shows it, without the line end.
std::string output_line(const AreaRecord& record) {
  std::string text(record.areatag);
  text += ",\"";
  text += record.areadescription;
  text += '"';
  return text;
}

constexpr DoubtSet kNoTagNorDescription =
    doubt_bit(Doubt::EmptyTag) | doubt_bit(Doubt::NotAvailable);

// One layout's reader and what it has found so far.
struct Probe {
  LayoutReader reader;
  bool running = true;
  bool after_record = false;  // the line before completed a record
  DoubtSet tag_line = 0;      // layout B: the doubts about the tag line of the record it reads,
                              // and about its tag
};

// Whether the conversion in the layout still runs: no line has broken it yet.
bool converting(const LayoutFindings& found) {
  return found.end == ReadResult::EndOfInput;
}

// What each kind of doubt weighs, looked up by its number.
constexpr auto kDoubtWeights = [] {
  std::array<double, kDoubtKinds> weights{};
  for (std::size_t kind = 0; kind < kDoubtKinds; ++kind) {
    weights[kind] = doubt_weight(static_cast<Doubt>(kind));
  }
  return weights;
}();

// Notes the doubts about a record, or about a line passed over; returns their weight. The
// conversion's counts stop at its end; the whole list's go on.
double note_doubts(LayoutFindings& found, DoubtSet doubts, std::int64_t line_number, bool record) {
  if (doubts == 0) return 0;
  double weight = 0;
  for (DoubtSet rest = doubts; rest != 0; rest &= rest - 1) {
    const auto kind = static_cast<std::size_t>(std::countr_zero(rest));
    if (converting(found)) add_line(found.doubts[kind], line_number);
    weight += kDoubtWeights[kind];
  }
  if (record && (doubts & kMarkingDoubts) != 0) {
    if (converting(found)) ++found.doubtful;
    ++found.doubtful_records;
  }
  found.weight += weight;
  return weight;
}

// Notes a line that breaks the layout; the first one ends its conversion.
void note_break(LayoutFindings& found, std::int64_t line_number, std::string_view why) {
  ++found.breaks;
  if (!converting(found)) return;
  found.end = ReadResult::FormatError;
  found.error_line = line_number;
  found.why = why;
}

// A layout that so many lines break is not the list's: a list in it with a few bad lines has
// a break among many records.
bool too_broken(const LayoutFindings& found) {
  return found.breaks > 2 + found.records / 16;
}

// A line of the list, and what all the layouts' doubts about it look at.
struct Line {
  std::string_view text;
  std::int64_t number = 0;
  std::uint8_t classes = 0;
  bool piece = false;  // a piece of a line over the limit
};

// The records the layouts made of a line so far, and the doubts about their fields: layouts
// that cut the very same field from the line share what the field alone tells.
struct LineRecords {
  std::array<const AreaRecord*, kLayoutCount> records;
  std::array<DoubtSet, kLayoutCount> tag_doubts, description_doubts;
  std::size_t count = 0;
  /// The one-line layouts among them (bit N for kLayouts[N]) that still convert.
  unsigned converting = 0;
};

// Notes the record that layout kFormat made of the line, and its doubts.
template <InputFormat kFormat>
void note_record(const Probe& probe, LayoutFindings& found, const Line& line, LineRecords& made) {
  const AreaRecord& record = probe.reader.record;
  const std::size_t m = made.count++;
  made.records[m] = &record;
  if (kFormat != InputFormat::B && converting(found)) {
    made.converting |= 1u << layout_index(kFormat);
  }
  // Layout F's record of a line it finds no tag in, as it makes of most lines of a list in
  // another layout, says all there is to say of it.
  if constexpr (kFormat == InputFormat::F) {
    if (record.areatag.empty() && record.areadescription.data() == kNoDescription.data() &&
        found.records > 0) {
      ++found.records;
      if (converting(found)) ++found.areas;
      note_doubts(
          found,
          kNoTagNorDescription | (line.piece ? doubt_bit(Doubt::LongLine) : 0) |
              ((line.classes & kCarriageReturn) != 0 ? doubt_bit(Doubt::CarriageReturn) : 0),
          line.number, true);
      return;
    }
  }
  bool tag_known = false, description_known = false;
  for (std::size_t n = 0; n < m; ++n) {
    if (!tag_known && same_view(record.areatag, made.records[n]->areatag)) {
      made.tag_doubts[m] = made.tag_doubts[n];
      tag_known = true;
    }
    if (!description_known && same_view(record.areadescription, made.records[n]->areadescription)) {
      made.description_doubts[m] = made.description_doubts[n];
      description_known = true;
    }
  }
  if (!tag_known) {
    // Layout B's tag stands in the line before, whose doubts it has brought.
    made.tag_doubts[m] = kFormat == InputFormat::B
                             ? 0
                             : tag_doubts(record.areatag, after_field(line.text, record.areatag));
  }
  if (!description_known) {
    made.description_doubts[m] = description_doubts(record.areadescription, line.classes);
  }
  DoubtSet doubts =
      record_doubts<kFormat>(record, line.text, line.classes,
                             made.tag_doubts[m] | made.description_doubts[m], found.records == 0);
  if constexpr (kFormat == InputFormat::B) doubts |= probe.tag_line;
  if (line.piece) doubts |= doubt_bit(Doubt::LongLine);
  if (found.records == 0) found.first_record = output_line(record);
  ++found.records;
  if (converting(found)) ++found.areas;
  note_doubts(found, doubts, line.number, true);
}

// Reads the line in layout kFormat, while the layout has not given up, and notes what it is.
template <InputFormat kFormat>
void read_in(Probe& probe, LayoutFindings& found, const Line& line, LineRecords& made) {
  if (!probe.running) return;
  LineEffect effect = take_line_in<kFormat>(probe.reader, line.text);
  if (effect == LineEffect::FormatError) {
    note_break(found, line.number, break_reason(kFormat, line.text));
    if (too_broken(found)) {
      probe.running = false;
      found.given_up = true;
      return;
    }
    // Reading on, a layout passes over the line that broke it; but layout B takes a line
    // that is no description for a tag line, as the next tag may well be.
    effect = LineEffect::PassedOver;
    if constexpr (kFormat == InputFormat::B) {
      if (!line.text.empty() && !is_white_space(line.text.front())) {
        effect = take_line_in<kFormat>(probe.reader, line.text);
      }
    }
    if (effect == LineEffect::PassedOver) {
      probe.after_record = false;
      return;
    }
  }
  switch (effect) {
    case LineEffect::PassedOver:
      if (converting(found)) ++found.passed_over;
      note_doubts(found, passed_over_doubts(kFormat, line.text, probe.after_record), line.number,
                  false);
      break;
    case LineEffect::TagLine:
      probe.tag_line =
          tag_line_doubts(line.text, probe.reader.record.areatag.size(), line.classes) |
          (line.piece ? doubt_bit(Doubt::LongLine) : 0);
      break;
    case LineEffect::Record:
      note_record<kFormat>(probe, found, line, made);
      break;
    case LineEffect::FormatError:
      break;
  }
  probe.after_record = effect == LineEffect::Record;
}

// Reads the line in each layout that has not given up, in the order of kLayouts, each with code
// built for it.
template <std::size_t... kIndex>
void read_in_each(std::array<Probe, kLayoutCount>& probes, ListFindings& findings, const Line& line,
                  LineRecords& made, std::index_sequence<kIndex...>) {
  (read_in<kLayouts[kIndex]>(probes[kIndex], findings.layouts[kIndex], line, made), ...);
}

// Whether a layout that looks for columns, and so for a line's commas, still reads.
bool wants_commas(const std::array<Probe, kLayoutCount>& probes) {
  for (std::size_t i = 0; i < kLayoutCount; ++i) {
    if (probes[i].running && looks_for_columns(kLayouts[i])) return true;
  }
  return false;
}

}  // namespace

void add_line(FoundLines& found, std::int64_t line_number) {
  if (found.count < static_cast<std::int64_t>(kShownLines)) {
    found.first[static_cast<std::size_t>(found.count)] = line_number;
  }
  ++found.count;
}

ListEncoding encoding_of(const LineSource& lines, const unsigned char* first_bytes,
                         std::size_t first_count) {
  const bool marked_utf16 =
      first_count >= 2 && ((first_bytes[0] == 0xFF && first_bytes[1] == 0xFE) ||
                           (first_bytes[0] == 0xFE && first_bytes[1] == 0xFF));
  if (lines.encoding == LineSource::Encoding::Utf16) {
    return marked_utf16 ? ListEncoding::Utf16Mark : ListEncoding::Utf16Unmarked;
  }
  const bool utf8_mark = first_count == 3 && first_bytes[0] == 0xEF && first_bytes[1] == 0xBB &&
                         first_bytes[2] == 0xBF;
  return utf8_mark ? ListEncoding::Utf8Mark : ListEncoding::Plain;
}

const char* encoding_text(ListEncoding encoding, bool big_endian) {
  switch (encoding) {
    case ListEncoding::Plain:
      return "8-bit text";
    case ListEncoding::Utf8Mark:
      return "UTF-8 with a byte-order mark";
    case ListEncoding::Utf16Mark:
      return big_endian ? "UTF-16BE with a byte-order mark" : "UTF-16LE with a byte-order mark";
    case ListEncoding::Utf16Unmarked:
      return big_endian ? "UTF-16BE without a byte-order mark"
                        : "UTF-16LE without a byte-order mark";
  }
  return "";
}

void probe_lines(LineSource& lines, ListFindings& findings) {
  std::array<Probe, kLayoutCount> probes;
  for (std::size_t i = 0; i < kLayoutCount; ++i) probes[i].reader.format = kLayouts[i];
  // Layouts A, C, D, E and F read the same candidate lines, one record a line: their outputs are
  // the same while every line gives them the same record. Layout B reads two lines a record.
  constexpr std::uint8_t kOneLineLayouts = 0b111101;
  findings.same_output.fill(kOneLineLayouts);
  findings.same_output[layout_index(InputFormat::B)] = 1 << layout_index(InputFormat::B);

  std::string_view text;
  bool previous_cut = false;
  for (;;) {
    const std::int64_t cut_at_zero = lines.lines_cut_at_zero;
    const LineStatus status = next_input_line(lines, text);
    if (status != LineStatus::Line) {
      findings.read_failed = status == LineStatus::ReadError;
      for (std::size_t i = 0; i < kLayoutCount; ++i) {
        if (!probes[i].running) continue;
        LayoutFindings& found = findings.layouts[i];
        if (findings.read_failed) {
          if (converting(found)) found.end = ReadResult::ReadError;
        } else if (end_of_lines(probes[i].reader) == ReadResult::FormatError) {
          note_break(found, lines.line_counter, break_reason(kLayouts[i], {}));
        }
      }
      return;
    }
    Line line;
    line.text = text;
    line.number = lines.line_counter;
    line.classes = line_classes(text, wants_commas(probes));
    ++findings.lines;
    // Whether a list is text shows in its start, as in any file.
    if (findings.bytes < kControlSample) {
      const std::uint64_t controls = control_bytes_in(text);
      findings.sampled_bytes += text.size();
      findings.control_bytes += controls;
      ++findings.sampled_lines;
      findings.control_lines += controls > 0;
    }
    findings.bytes += text.size();
    if ((line.classes & kCarriageReturn) != 0) ++findings.carriage_return_lines;
    if (lines.lines_cut_at_zero != cut_at_zero) add_line(findings.zero_bytes, line.number);
    // A line of the limit's length without its LF goes on in the next line.
    const bool cut = text.size() == kLineLimit && text.back() != '\n';
    line.piece = cut || previous_cut;
    previous_cut = cut;

    LineRecords made;
    read_in_each(probes, findings, line, made, std::make_index_sequence<kLayoutCount>());

    // Two one-line layouts that both convert and make a record of this line have the same
    // output only if they make the same record of it; the first record where they part is kept.
    // Only pairs whose outputs are the same so far are compared; the last layout left has no
    // later one to pair with.
    for (unsigned mine_left = made.converting; (mine_left & (mine_left - 1)) != 0;
         mine_left &= mine_left - 1) {
      const auto i = static_cast<std::size_t>(std::countr_zero(mine_left));
      const AreaRecord& mine = probes[i].reader.record;
      const unsigned later = ~((2u << i) - 1);
      for (unsigned theirs_left = findings.same_output[i] & made.converting & later;
           theirs_left != 0; theirs_left &= theirs_left - 1) {
        const auto j = static_cast<std::size_t>(std::countr_zero(theirs_left));
        const AreaRecord& theirs = probes[j].reader.record;
        if (!same_text(mine.areatag, theirs.areatag) ||
            !same_text(mine.areadescription, theirs.areadescription)) {
          findings.same_output[i] &= static_cast<std::uint8_t>(~(1 << j));
          findings.same_output[j] &= static_cast<std::uint8_t>(~(1 << i));
          findings.differences[i][j] = {line.number, {output_line(mine), output_line(theirs)}};
        }
      }
    }
  }
}

}  // namespace quillon
