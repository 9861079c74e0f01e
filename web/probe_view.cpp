/*
 * Turns the probe's findings on a list into one JSON text, and works out the doubts about single
 * lines for a caller that walks the list itself. probe_facts reads the list through read_list,
 * lets decide reach a verdict on the findings, and appends the JSON piece by piece with the add_
 * helpers. note_piece and line_doubts carry what they must remember between lines in a LineDoubts,
 * so they have to see the lines in order, note_piece first, with one LineDoubts for each list.
 */
#include "web/probe_view.h"

#include <cstdio>

#include "platform/files.h"
#include "probe/doubts.h"
#include "probe/probe.h"
#include "probe/verdict.h"

namespace quillon {

namespace {

// Reads the list through the descriptor and keeps its first bytes, which tell a byte-order mark
// from none, as quillon-probe does.
struct ListInput {
  int fd = -1;
  unsigned char first[3] = {};
  std::size_t first_count = 0;
};

// Copies into input.first until it holds three bytes, however the reads fall: a read of 1 byte and
// then one of 100 leave first_count at 1 and then 3. A count of zero or less skips the loop and
// goes back to the line source unchanged.
std::ptrdiff_t read_list(void* context, char* buffer, std::size_t size) {
  ListInput& input = *static_cast<ListInput*>(context);
  const std::ptrdiff_t count = read_from_fd(&input.fd, buffer, size);
  for (std::ptrdiff_t i = 0; i < count && input.first_count < sizeof input.first; ++i) {
    input.first[input.first_count++] = static_cast<unsigned char>(buffer[i]);
  }
  return count;
}

// Static and shared by all calls of probe_facts, so two of them must not run at once.
alignas(64) char input_buffer[line_source_buffer_size(kDefaultBlockSize)];

// Bytes from 0x80 up are copied as they are, so the JSON is valid UTF-8 only if the text is. The
// test for control characters needs the unsigned byte: as a signed char, 0xC3 would be negative
// and pass for one.
void add_string(std::string& json, std::string_view text) {
  json += '"';
  for (const char c : text) {
    const auto byte = static_cast<unsigned char>(c);
    if (c == '"' || c == '\\') {
      json += '\\';
      json += c;
    } else if (byte < 0x20) {
      char escaped[8];
      std::snprintf(escaped, sizeof escaped, "\\u%04x", byte);
      json += escaped;
    } else {
      json += c;
    }
  }
  json += '"';
}

void add_number(std::string& json, std::int64_t value) {
  json += std::to_string(value);
}

// A conversion with doubts, or one that a line breaks, is still in the layout named; lines
// that run together at their CRs name none.
const char* verdict_name(const Verdict& verdict) {
  switch (verdict.kind) {
    case VerdictKind::Named:
    case VerdictKind::Broken:
      return "named";
    case VerdictKind::Doubtful:
      return verdict.layout == InputFormat::None ? "none" : "named";
    case VerdictKind::Ambiguous:
      return "ambiguous";
    case VerdictKind::NoneFits:
      return "none";
    case VerdictKind::Unreadable:
      return "unreadable";
  }
  return "none";
}

// The enumerator's value is the layout's letter itself; None gives an empty string, so the JSON
// keeps the key.
std::string layout_letter(InputFormat format) {
  return format == InputFormat::None ? std::string() : std::string(1, static_cast<char>(format));
}

void add_layout(std::string& json, InputFormat format, const LayoutFindings& found) {
  json += "{\"layout\":";
  add_string(json, layout_letter(format));
  json += ",\"end\":";
  add_string(json, found.end == ReadResult::FormatError ? "format error"
                   : found.end == ReadResult::ReadError ? "read error"
                                                        : "converts");
  json += ",\"error_line\":";
  add_number(json, found.error_line);
  json += ",\"areas\":";
  add_number(json, found.areas);
  json += ",\"passed_over\":";
  add_number(json, found.passed_over);
  json += ",\"doubtful\":";
  add_number(json, found.doubtful);
  json += ",\"doubts\":[";
  // Kinds without lines are left out, so the index cannot tell whether a comma is due; this flag
  // does.
  bool first = true;
  for (std::size_t kind = 0; kind < kDoubtKinds; ++kind) {
    const FoundLines& lines = found.doubts[kind];
    if (lines.count == 0) continue;
    json += first ? "{\"kind\":" : ",{\"kind\":";
    first = false;
    // The number is an index into the doubt_words array that probe_facts writes at the end, so
    // both must run over the kinds in the same order.
    add_number(json, static_cast<std::int64_t>(kind));
    json += ",\"count\":";
    add_number(json, lines.count);
    json += ",\"lines\":[";
    // The count written above is the full one, while at most kShownLines line numbers follow it.
    const auto shown = std::min<std::int64_t>(lines.count, kShownLines);
    for (std::int64_t i = 0; i < shown; ++i) {
      if (i > 0) json += ',';
      add_number(json, lines.first[static_cast<std::size_t>(i)]);
    }
    json += "]}";
  }
  json += "]}";
}

}  // namespace

std::string probe_facts(const char* path) {
  ListInput input;
  input.fd = open_list_file(path);
  ListFindings findings;
  Verdict verdict;
  bool big_endian = false;
  // When the list cannot be opened, findings keeps its initial values and the JSON below still has
  // all its keys.
  if (input.fd < 0) {
    verdict.kind = VerdictKind::Unreadable;
    verdict.reason = "the list cannot be opened";
  } else {
    LineSource lines;
    open_line_source(lines, read_list, &input, input_buffer);
    probe_lines(lines, findings);
    // Has to follow probe_lines, since input.first is filled only while the lines are being read.
    findings.encoding = encoding_of(lines, input.first, input.first_count);
    big_endian = lines.utf16.big_endian;
    close_file(input.fd);
    verdict = decide(findings);
  }

  std::string json = "{\"lines\":";
  add_number(json, findings.lines);
  json += ",\"encoding\":";
  add_string(json, encoding_text(findings.encoding, big_endian));
  json += ",\"binary\":";
  json += looks_binary(findings) ? "true" : "false";
  json += ",\"verdict\":{\"kind\":";
  add_string(json, verdict_name(verdict));
  json += ",\"layout\":";
  add_string(json, layout_letter(verdict.layout));
  json += ",\"other\":";
  add_string(json, layout_letter(verdict.other));
  std::string same;
  for (std::size_t i = 0; i < kLayoutCount; ++i) {
    // Bit i stands for kLayouts[i], so a value of 3 gives the letters of kLayouts[0] and
    // kLayouts[1].
    if ((verdict.same_output & (1 << i)) != 0) same += static_cast<char>(kLayouts[i]);
  }
  json += ",\"same\":";
  add_string(json, same);
  json += ",\"reason\":";
  add_string(json, verdict.reason);
  json += ",\"status\":";
  add_number(json, probe_exit_code(verdict.kind));
  json += "},\"layouts\":[";
  for (std::size_t i = 0; i < kLayoutCount; ++i) {
    if (i > 0) json += ',';
    add_layout(json, kLayouts[i], findings.layouts[i]);
  }
  json += "],\"doubt_words\":[";
  for (std::size_t kind = 0; kind < kDoubtKinds; ++kind) {
    if (kind > 0) json += ',';
    add_string(json, doubt_text(static_cast<Doubt>(kind)));
  }
  json += "]}";
  return json;
}

// Call it once for every line, since it remembers whether the last one was cut. A line of twice
// the limit and 10 bytes more comes as three pieces: the first two are cut, the third counts
// because the one before it was, and the line after that is whole again.
bool note_piece(LineDoubts& doubts, std::string_view line) {
  // A line of the limit's length without its LF goes on in the next line.
  const bool cut = line.size() == kLineLimit && line.back() != '\n';
  const bool piece = cut || doubts.previous_cut;
  doubts.previous_cut = cut;
  return piece;
}

std::uint32_t line_doubts(LineDoubts& doubts, LineEffect effect, const AreaRecord& record,
                          std::string_view line, bool piece) {
  DoubtSet found = 0;
  switch (effect) {
    case LineEffect::PassedOver:
      found = passed_over_doubts(doubts.format, line, doubts.after_record);
      break;
    case LineEffect::TagLine:
      // Kept for the record that follows instead of being returned, so the tag line itself shows
      // no doubts.
      doubts.tag_line = tag_line_doubts(line, record.areatag.size(),
                                        line_classes(line, looks_for_columns(doubts.format))) |
                        (piece ? doubt_bit(Doubt::LongLine) : 0);
      break;
    case LineEffect::Record: {
      const bool b = doubts.format == InputFormat::B;
      const std::uint8_t classes = line_classes(line, looks_for_columns(doubts.format));
      // Layout B's tag stands in the line before, whose doubts it has brought.
      const DoubtSet fields =
          tag_doubts(record.areatag, b ? std::string_view() : after_field(line, record.areatag)) |
          description_doubts(record.areadescription, classes);
      // The last argument is true for the list's first record only, which is why areas is raised
      // after this call.
      found = record_doubts(doubts.format, record, line, classes, fields, doubts.areas == 0);
      if (piece) found |= doubt_bit(Doubt::LongLine);
      if (b) found |= doubts.tag_line;
      ++doubts.areas;
      break;
    }
    case LineEffect::FormatError:
      break;
  }
  // Set after the switch, because passed_over_doubts above needs to know about the line before
  // this one.
  doubts.after_record = effect == LineEffect::Record;
  return found;
}

}  // namespace quillon
