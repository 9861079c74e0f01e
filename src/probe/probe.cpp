#include "probe/probe.h"

#include <algorithm>
#include <bit>

namespace quillon {

namespace {

// Controls other than white space, which no text list holds.
std::uint64_t control_bytes_in(std::string_view text) {
  std::uint64_t count = 0;
  for (const char c : text) {
    const auto byte = static_cast<unsigned char>(c);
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

// One layout's reader and what it has found so far.
struct Probe {
  LayoutReader reader;
  bool running = true;
  bool after_record = false;  // the line before completed a record
  bool tag_line_cut = false;  // layout B: its tag line was a piece of a long line
};

// Notes the doubts about a line; returns their weight.
double note_doubts(LayoutFindings& found, DoubtSet doubts, std::int64_t line_number) {
  if (doubts == 0) return 0;
  double weight = 0;
  for (DoubtSet rest = doubts; rest != 0; rest &= rest - 1) {
    const auto kind = static_cast<std::size_t>(std::countr_zero(rest));
    add_line(found.doubts[kind], line_number);
    weight += doubt_weight(static_cast<Doubt>(kind));
  }
  ++found.doubtful;
  found.doubt_weight += weight;
  return weight;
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
        found.end = findings.read_failed ? ReadResult::ReadError : end_of_lines(probes[i].reader);
        if (found.end == ReadResult::FormatError) found.error_line = lines.line_counter;
      }
      return;
    }
    const std::int64_t number = lines.line_counter;
    ++findings.lines;
    const std::uint8_t classes = line_classes(line);
    // Whether a list is text shows in its start, as in any file.
    if (findings.bytes < kControlSample) {
      findings.sampled_bytes += line.size();
      findings.control_bytes += control_bytes_in(line);
    }
    findings.bytes += line.size();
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
      const LineEffect effect = take_line(probe.reader, line);
      switch (effect) {
        case LineEffect::PassedOver:
          ++found.passed_over;
          note_doubts(found, passed_over_doubts(format, line, probe.after_record), number);
          break;
        case LineEffect::TagLine:
          probe.tag_line_cut = piece;
          break;
        case LineEffect::Record:
          made[made_count++] = i;
          break;
        case LineEffect::FormatError:
          found.end = ReadResult::FormatError;
          found.error_line = number;
          probe.running = false;
          break;
      }
      probe.after_record = effect == LineEffect::Record;
    }

    // The doubts about each record. Layouts that cut the very same field from the line share
    // what the field alone tells.
    std::array<double, kLayoutCount> weight{};
    std::array<DoubtSet, kLayoutCount> tag_found{}, description_found{};
    for (std::size_t m = 0; m < made_count; ++m) {
      const std::size_t i = made[m];
      const InputFormat format = kLayouts[i];
      const AreaRecord& record = probes[i].reader.record;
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
        tag_found[i] = tag_doubts(record.areatag);
      }
      if (!description_known) {
        description_found[i] = description_doubts(record.areadescription, classes);
      }
      LayoutFindings& found = findings.layouts[i];
      DoubtSet doubts = record_doubts(format, record, line, tag_found[i] | description_found[i],
                                      found.areas == 0);
      if (piece || (format == InputFormat::B && probes[i].tag_line_cut)) {
        doubts |= doubt_bit(Doubt::LongLine);
      }
      ++found.areas;
      weight[i] = note_doubts(found, doubts, number);
    }

    // Two one-line layouts that both make a record of this line have the same output only if
    // they make the same record of it; where they do not, their doubts tell them apart.
    for (std::size_t m = 0; m < made_count; ++m) {
      const std::size_t i = made[m];
      if (kLayouts[i] == InputFormat::B) continue;
      const AreaRecord& mine = probes[i].reader.record;
      for (std::size_t n = m + 1; n < made_count; ++n) {
        const std::size_t j = made[n];
        if (kLayouts[j] == InputFormat::B) continue;
        const AreaRecord& theirs = probes[j].reader.record;
        if (!same_text(mine.areatag, theirs.areatag) ||
            !same_text(mine.areadescription, theirs.areadescription)) {
          findings.same_output[i] &= static_cast<std::uint8_t>(~(1 << j));
          findings.same_output[j] &= static_cast<std::uint8_t>(~(1 << i));
          findings.versus[i][j] += weight[i];
          findings.versus[j][i] += weight[j];
        }
      }
    }
  }
}

}  // namespace quillon
