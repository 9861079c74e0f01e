#include "probe/probe.h"

#include <algorithm>
#include <bit>
#include <string>

#include "reader/layouts.h"
#include "reader/patterns.h"

namespace quillon {

namespace {

// Controls other than white space, which no text list holds. An escape that opens a colour
// code (ESC [) is text a terminal shows, as lists with coloured headings hold.
std::uint64_t control_bytes_in(std::string_view text) {
  std::uint64_t count = 0;
  for (std::size_t i = 0; i < text.size(); ++i) {
    const auto byte = static_cast<unsigned char>(text[i]);
    if (byte == 0x1B && i + 1 < text.size() && text[i + 1] == '[') continue;
    count += (byte < 0x20 && (byte < 0x09 || byte > 0x0D)) || byte == 0x7F;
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
  DoubtSet tag_line = 0;      // layout B: the doubts about the tag line of the record it reads
};

// Whether the conversion in the layout still runs: no line has broken it yet.
bool converting(const LayoutFindings& found) {
  return found.end == ReadResult::EndOfInput;
}

// Notes the doubts about a record, or about a line passed over; returns their weight. The
// conversion's counts stop at its end; the whole list's go on.
double note_doubts(LayoutFindings& found, DoubtSet doubts, std::int64_t line_number, bool record) {
  if (doubts == 0) return 0;
  double weight = 0;
  for (DoubtSet rest = doubts; rest != 0; rest &= rest - 1) {
    const auto kind = static_cast<std::size_t>(std::countr_zero(rest));
    if (converting(found)) add_line(found.doubts[kind], line_number);
    weight += doubt_weight(static_cast<Doubt>(kind));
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

  std::string_view line;
  bool previous_cut = false;
  for (;;) {
    const std::int64_t cut_at_zero = lines.lines_cut_at_zero;
    const LineStatus status = next_input_line(lines, line);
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
    const std::int64_t number = lines.line_counter;
    ++findings.lines;
    const std::uint8_t classes = line_classes(line);
    // Whether a list is text shows in its start, as in any file.
    if (findings.bytes < kControlSample) {
      const std::uint64_t controls = control_bytes_in(line);
      findings.sampled_bytes += line.size();
      findings.control_bytes += controls;
      ++findings.sampled_lines;
      findings.control_lines += controls > 0;
    }
    findings.bytes += line.size();
    if ((classes & kCarriageReturn) != 0) ++findings.carriage_return_lines;
    if (lines.lines_cut_at_zero != cut_at_zero) add_line(findings.zero_bytes, number);
    // A line of the limit's length without its LF goes on in the next line.
    const bool cut = line.size() == kLineLimit && line.back() != '\n';
    const bool piece = cut || previous_cut;
    previous_cut = cut;

    // The layouts that make a record of this line, by index, in the order of kLayouts.
    std::array<std::size_t, kLayoutCount> made;
    std::size_t made_count = 0;
    for (std::size_t i = 0; i < kLayoutCount; ++i) {
      Probe& probe = probes[i];
      if (!probe.running) continue;
      LayoutFindings& found = findings.layouts[i];
      const InputFormat format = kLayouts[i];
      LineEffect effect = take_line(probe.reader, line);
      if (effect == LineEffect::FormatError) {
        note_break(found, number, break_reason(format, line));
        if (too_broken(found)) {
          probe.running = false;
          found.given_up = true;
          continue;
        }
        // Reading on, a layout passes over the line that broke it; but layout B takes a line
        // that is no description for a tag line, as the next tag may well be.
        effect = LineEffect::PassedOver;
        if (format == InputFormat::B && !line.empty() && !is_white_space(line.front())) {
          effect = take_line(probe.reader, line);
        }
        if (effect == LineEffect::PassedOver) {
          probe.after_record = false;
          continue;
        }
      }
      switch (effect) {
        case LineEffect::PassedOver:
          if (converting(found)) ++found.passed_over;
          note_doubts(found, passed_over_doubts(format, line, probe.after_record), number, false);
          break;
        case LineEffect::TagLine:
          probe.tag_line = tag_line_doubts(line, probe.reader.record.areatag.size(), classes) |
                           (piece ? doubt_bit(Doubt::LongLine) : 0);
          break;
        case LineEffect::Record:
          made[made_count++] = i;
          break;
        case LineEffect::FormatError:
          break;
      }
      probe.after_record = effect == LineEffect::Record;
    }

    // The doubts about each record. Layouts that cut the very same field from the line share
    // what the field alone tells.
    std::array<DoubtSet, kLayoutCount> tag_found{}, description_found{};
    for (std::size_t m = 0; m < made_count; ++m) {
      const std::size_t i = made[m];
      const InputFormat format = kLayouts[i];
      const AreaRecord& record = probes[i].reader.record;
      LayoutFindings& found = findings.layouts[i];
      // Layout F's record of a line it finds no tag in, as it makes of most lines of a list in
      // another layout, says all there is to say of it.
      if (record.areatag.empty() && record.areadescription.data() == kNoDescription.data() &&
          found.records > 0) {
        ++found.records;
        if (converting(found)) ++found.areas;
        note_doubts(found,
                    kNoTagNorDescription | (piece ? doubt_bit(Doubt::LongLine) : 0) |
                        ((classes & kCarriageReturn) != 0 ? doubt_bit(Doubt::CarriageReturn) : 0),
                    number, true);
        continue;
      }
      bool tag_known = false, description_known = false;
      for (std::size_t n = 0; n < m; ++n) {
        const std::size_t j = made[n];
        const AreaRecord& earlier = probes[j].reader.record;
        if (!tag_known && same_view(record.areatag, earlier.areatag)) {
          tag_found[i] = tag_found[j];
          tag_known = true;
        }
        if (!description_known && same_view(record.areadescription, earlier.areadescription)) {
          description_found[i] = description_found[j];
          description_known = true;
        }
      }
      if (!tag_known) {
        // Layout B's tag stands in the line before, whose doubts it has brought.
        tag_found[i] = tag_doubts(record.areatag, format == InputFormat::B
                                                      ? std::string_view()
                                                      : after_field(line, record.areatag));
      }
      if (!description_known) {
        description_found[i] = description_doubts(record.areadescription, classes);
      }
      DoubtSet doubts = record_doubts(format, record, line, classes,
                                      tag_found[i] | description_found[i], found.records == 0);
      if (format == InputFormat::B) doubts |= probes[i].tag_line;
      if (piece) doubts |= doubt_bit(Doubt::LongLine);
      if (found.records == 0) found.first_record = output_line(record);
      ++found.records;
      if (converting(found)) ++found.areas;
      note_doubts(found, doubts, number, true);
    }

    // Two one-line layouts that both convert and make a record of this line have the same
    // output only if they make the same record of it; the first record where they part is kept.
    for (std::size_t m = 0; m < made_count; ++m) {
      const std::size_t i = made[m];
      if (kLayouts[i] == InputFormat::B || !converting(findings.layouts[i])) continue;
      const AreaRecord& mine = probes[i].reader.record;
      for (std::size_t n = m + 1; n < made_count; ++n) {
        const std::size_t j = made[n];
        if (kLayouts[j] == InputFormat::B || !converting(findings.layouts[j])) continue;
        if ((findings.same_output[i] & (1 << j)) == 0) continue;
        const AreaRecord& theirs = probes[j].reader.record;
        if (!same_text(mine.areatag, theirs.areatag) ||
            !same_text(mine.areadescription, theirs.areadescription)) {
          findings.same_output[i] &= static_cast<std::uint8_t>(~(1 << j));
          findings.same_output[j] &= static_cast<std::uint8_t>(~(1 << i));
          findings.differences[i][j] = {number, {output_line(mine), output_line(theirs)}};
        }
      }
    }
  }
}

}  // namespace quillon
