// Makes a labelled corpus of echo lists in the style of real hub lists, 100 a layout by default,
// and checks quillon-probe's verdict on each: it must name the layout the list was written in,
// or one whose output is the same byte for byte, on at least 99 % of them; never a layout whose
// conversion ends in a format error; and none at all for binary files. Prints the confusion
// matrix. Exits 1 when the verdicts fall short.
//   quillon_probe_corpus [LISTS_PER_LAYOUT] [FOLDER] [why]
// With FOLDER, each list is also written there (A-0001.lst, ..., bin-01.lst), to be probed by
// the program itself; with a third argument, every list probed wrong is named, with why.
//
// Every list is made to convert in its own layout: one that would end in a format error there is
// made again from the next seed. Which layouts give the same output is found by converting the
// list in each layout apart from the probe, with the record reader.

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

#include "probe/probe.h"
#include "probe/verdict.h"
#include "reader/line_source.h"
#include "reader/record_reader.h"

#include "random.h"

namespace {

using quillon::InputFormat;

using quillon_bench::Random;

const char* const kWords[] = {
    "General", "talk",   "about", "Africa", "boards",  "the",      "C",      "Pascal",
    "net",     "news",   "echo",  "files",  "support", "regional", "and",    "for",
    "users",   "Amiga",  "sale",  "chat",   "local",   "weather",  "sysops", "of",
    "Linux",   "modems", "games", "music",  "ham",     "radio",    "trade",  "help"};
// Bytes of an 8-bit code page in words: CP437's and Latin-1's accented letters.
const char* const kAccented[] = {"M\x81nchen", "Z\xFCrich", "Caf\xE9",     "se\xF1or",
                                 "K\x94ln",    "\x84rger",  "S\xE3o Paulo"};

std::string make_tag(Random& random) {
  static const char kTagBytes[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789._-";
  std::string tag;
  const std::uint32_t size = 3 + random.below(16);
  tag += static_cast<char>('A' + random.below(26));
  for (std::uint32_t i = 1; i < size; ++i) tag += kTagBytes[random.below(sizeof kTagBytes - 1)];
  if (random.chance(20)) {  // lower case, as some hubs write them
    for (char& c : tag) c = static_cast<char>(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c);
  }
  return tag;
}

// A description of a few words; `quotes` allows a quoted word inside, `accents` bytes of an
// 8-bit code page, and `long_one` makes it run past the line limit.
std::string make_description(Random& random, bool quotes, bool accents, bool long_one) {
  std::string text;
  const std::uint32_t words = long_one ? 160 + random.below(100) : 1 + random.below(7);
  for (std::uint32_t i = 0; i < words; ++i) {
    if (i > 0) text += ' ';
    if (accents && random.chance(10)) {
      text += random.pick(kAccented);
    } else if (quotes && random.chance(4)) {
      text += std::string("\"") + random.pick(kWords) + "\"";
    } else {
      text += random.pick(kWords);
    }
  }
  if (text.size() < 2) text += " talk";
  return text;
}

struct Style {
  const char* eol;
  bool trailing_spaces;
  bool accents;
  bool long_lines;
  bool quoted_c;            // layout C: descriptions in quotes
  std::uint32_t furniture;  // percent of lines that are comments, headings, rules, blanks
  // Each list has a way of its own to write an entry, and now and then strays from it.
  std::uint32_t way;
};

// A line of list furniture for layout `format`: what hubs put between entries. Each is chosen so
// that it does not stop a conversion in that layout.
std::string furniture(Random& random, InputFormat format, const Style& style) {
  const char* eol = style.eol;
  static const char* const kSentences[] = {"Echo list of the net, as of 2026-12-01",
                                           "Areas carried by this hub", "Send changes to the hub",
                                           "All areas are moderated"};
  switch (format) {
    case InputFormat::A:
    case InputFormat::C: {
      static const char* const kLines[] = {"; %s",     ";; %s",           "# %s",       "// %s",
                                           "-- %s --", "REM %s",          "%s",         "",
                                           "",         "- - - - - - - -", "=== %s ===", ";"};
      char line[160];
      std::snprintf(line, sizeof line, random.pick(kLines), random.pick(kSentences));
      return line + std::string(eol);
    }
    case InputFormat::B: {
      static const char* const kLines[] = {"", "", " ; %s", "  %s", "--", " = %s ="};
      char line[160];
      std::snprintf(line, sizeof line, random.pick(kLines), random.pick(kSentences));
      return line + std::string(eol);
    }
    case InputFormat::D:
    case InputFormat::E: {
      static const char* const kLines[] = {"; %s", "# %s", "", "", "-", ";"};
      char line[160];
      std::snprintf(line, sizeof line, random.pick(kLines), random.pick(kSentences));
      return line + std::string(eol);
    }
    case InputFormat::F: {
      static const char* const kLines[] = {
          "", "", " * = new area", "%s", "==========", " * %s", "-"};
      char line[160];
      std::snprintf(line, sizeof line, random.pick(kLines), random.pick(kSentences));
      return line + std::string(eol);
    }
    case InputFormat::None:
      break;
  }
  return eol;
}

std::string entry(Random& random, InputFormat format, const Style& style) {
  const std::string tag = make_tag(random);
  const bool long_one = style.long_lines && random.chance(3);
  const std::string trail = style.trailing_spaces && random.chance(30) ? "   " : "";
  const char* eol = style.eol;
  switch (format) {
    case InputFormat::A: {
      // A tab joins the tag, as in layout C: such a list converts alike in both.
      static const char* const kSeparators[] = {
          " ........ ", " ... ", " . ", "   ", " ", " .................. ", "\t.... ", "\t"};
      const std::string separator =
          random.chance(90) ? kSeparators[style.way % 8] : random.pick(kSeparators);
      return tag + separator + make_description(random, true, style.accents, long_one) + trail +
             eol;
    }
    case InputFormat::B: {
      const std::string indent(1 + random.below(4), ' ');
      std::string lines = tag + (random.chance(10) ? "  (moderated)" : "") + eol + indent +
                          make_description(random, true, style.accents, false) + trail + eol;
      if (random.chance(2))
        lines += indent + "   " + make_description(random, false, false, false) + eol;
      return lines;
    }
    case InputFormat::C: {
      const std::string gap = style.way % 10 == 0 ? "\t " : std::string(1 + random.below(18), ' ');
      const std::string description = make_description(random, false, style.accents, long_one);
      return tag + gap + (style.quoted_c ? "\"" + description + "\"" : description) + trail + eol;
    }
    case InputFormat::D: {
      static const char* const kBetween[] = {",", ",", ",", " , ", ";", ", "};
      const char* between = random.chance(90) ? kBetween[style.way % 6] : random.pick(kBetween);
      const std::string indent = random.chance(5) ? "  " : "";
      return indent + "\"" + tag + "\"" + between + "\"" +
             make_description(random, false, style.accents, false) + "\"" + trail + eol;
    }
    case InputFormat::E: {
      static const char* const kBetween[] = {",", ",", ", ", "\t", " ,", ",\t"};
      const char* between = random.chance(90) ? kBetween[style.way % 6] : random.pick(kBetween);
      return "\"" + tag + "\"" + between + make_description(random, true, style.accents, false) +
             trail + eol;
    }
    case InputFormat::F: {
      static const char* const kMarkers[] = {"*", "**", "  ", "\t", "   ", " ** ", "***"};
      static const char* const kSeparators[] = {" ..... ", " ", "\t", " .. ", "\t\t", "   "};
      std::string line =
          (random.chance(80) ? kMarkers[style.way % 7] : random.pick(kMarkers)) + tag;
      if (!random.chance(8)) {
        line += (random.chance(80) ? kSeparators[style.way % 6] : random.pick(kSeparators)) +
                make_description(random, true, style.accents, long_one);
      }
      return line + trail + eol;
    }
    case InputFormat::None:
      break;
  }
  return "";
}

std::string to_utf16(std::string_view bytes, bool big_endian, bool mark) {
  std::string out;
  if (mark) out += big_endian ? "\xFE\xFF" : "\xFF\xFE";
  for (const char byte : bytes) {
    // Each byte as the code unit of its value, as a Latin-1 text is saved.
    if (big_endian) out += '\0';
    out += byte;
    if (!big_endian) out += '\0';
  }
  return out;
}

std::string make_list(InputFormat format, std::uint64_t seed) {
  Random random{seed};
  Style style{};
  style.eol = random.chance(50) ? "\r\n" : "\n";
  style.trailing_spaces = random.chance(30);
  style.accents = random.chance(30);
  style.long_lines = random.chance(15);
  style.quoted_c = random.chance(85);
  style.furniture = random.pick({0u, 2u, 5u, 10u, 20u});
  style.way = random.next();
  // 5 to 5000 entries, as many small lists as large ones.
  static const std::uint32_t kSizes[] = {5, 8, 12, 20, 35, 60, 100, 200, 400, 1000, 2500, 5000};
  const std::uint32_t entries = random.pick(kSizes) + random.below(5);
  std::string list;
  if (random.chance(40)) list += furniture(random, format, style);  // a heading first
  if (format == InputFormat::D && random.chance(15)) {
    list += std::string("\"Tag\",\"Description\"") + style.eol;  // a spreadsheet's header row
  }
  for (std::uint32_t i = 0; i < entries; ++i) {
    if (random.chance(style.furniture)) list += furniture(random, format, style);
    list += entry(random, format, style);
  }
  if (random.chance(30)) {  // the last line without its line end
    while (!list.empty() && (list.back() == '\n' || list.back() == '\r')) list.pop_back();
  }
  switch (random.below(20)) {
    case 0:
    case 1:
      return "\xEF\xBB\xBF" + list;
    case 2:
      return to_utf16(list, false, true);
    case 3:
      return to_utf16(list, true, true);
    case 4:
      return to_utf16(list, false, false);
    default:
      return list;
  }
}

struct Memory {
  std::string_view bytes;
  std::size_t at = 0;
};

std::ptrdiff_t read_memory(void* context, char* buffer, std::size_t size) {
  Memory& memory = *static_cast<Memory*>(context);
  const std::size_t count = std::min(size, memory.bytes.size() - memory.at);
  std::memcpy(buffer, memory.bytes.data() + memory.at, count);
  memory.at += count;
  return static_cast<std::ptrdiff_t>(count);
}

std::vector<char> buffer(quillon::line_source_buffer_size(quillon::kDefaultBlockSize));

// The whole output of a conversion in `format`, or nothing and false when it ends in a format
// error.
bool convert(std::string_view list, InputFormat format, std::string& output) {
  Memory memory{list};
  quillon::RecordReader reader;
  reader.format = format;
  quillon::open_line_source(reader.lines, read_memory, &memory, buffer);
  output.clear();
  quillon::ReadResult result;
  while ((result = quillon::read_next_record(reader)) == quillon::ReadResult::Record) {
    output.append(reader.record.areatag).append(",\"");
    output.append(reader.record.areadescription).append("\"\r\n");
  }
  return result == quillon::ReadResult::EndOfInput;
}

quillon::Verdict probe(std::string_view list, quillon::ListFindings& findings) {
  Memory memory{list};
  quillon::LineSource lines;
  quillon::open_line_source(lines, read_memory, &memory, buffer);
  findings = quillon::ListFindings{};
  quillon::probe_lines(lines, findings);
  return quillon::decide(findings);
}

// Binary files a user might hand the probe by mistake: an archive, a program, an image, noise.
std::vector<std::string> binary_files() {
  std::vector<std::string> files;
  Random random{99};
  const std::string_view heads[] = {std::string_view("PK\x03\x04\x14\0\0\0\x08\0", 10),
                                    std::string_view("\x7F"
                                                     "ELF\x02\x01\x01\0",
                                                     8),
                                    std::string_view("\x89PNG\r\n\x1A\n", 8),
                                    std::string_view("GIF89a\x01\0\x01\0", 10),
                                    std::string_view("\x1F\x8B\x08\0", 4),
                                    std::string_view("%PDF-1.4\n%\xE2\xE3\n", 14)};
  for (int i = 0; i < 24; ++i) {
    std::string file(heads[i % 6]);
    const std::uint32_t size = 200 + random.below(20000);
    for (std::uint32_t j = 0; j < size; ++j) {
      // Programs and archives are full of zero bytes and small numbers.
      const std::uint32_t kind = random.below(10);
      file += static_cast<char>(kind < 3 ? 0 : kind < 5 ? random.below(32) : random.below(256));
    }
    if (i % 6 == 2) {  // after a PNG's header, a 0x1A hides the rest: leave it readable
      file[6] = 'x';
    }
    files.push_back(file);
  }
  return files;
}

void write_list(const char* folder, const std::string& name, const std::string& bytes) {
  if (folder == nullptr) return;
  const std::string path = std::string(folder) + "/" + name;
  if (std::FILE* file = std::fopen(path.c_str(), "wb")) {
    std::fwrite(bytes.data(), 1, bytes.size(), file);
    std::fclose(file);
  }
}

}  // namespace

int main(int argc, char** argv) {
  const int per_layout = argc > 1 ? std::atoi(argv[1]) : 100;
  const char* folder = argc > 2 && argv[2][0] != '\0' ? argv[2] : nullptr;
  // Columns: A to F, then "?" (ambiguous) and "-" (no layout fits).
  std::array<std::array<int, 8>, 6> matrix{};
  int right = 0, lists = 0, named_failing = 0, remade = 0;
  for (std::size_t l = 0; l < quillon::kLayoutCount; ++l) {
    const InputFormat format = quillon::kLayouts[l];
    for (int i = 0; i < per_layout; ++i) {
      std::string list, own_output, output;
      for (std::uint64_t seed = 1000 * l + i;; seed += 1'000'003, ++remade) {
        list = make_list(format, seed);
        if (convert(list, format, own_output)) break;
      }
      ++lists;
      char name[32];
      std::snprintf(name, sizeof name, "%c-%04d.lst", static_cast<char>(format), i + 1);
      write_list(folder, name, list);
      quillon::ListFindings findings;
      const quillon::Verdict verdict = probe(list, findings);
      std::size_t column = 7;
      if (verdict.kind == quillon::VerdictKind::Named) {
        column = quillon::layout_index(verdict.layout);
        const bool converts = convert(list, verdict.layout, output);
        if (!converts) ++named_failing;
        if (converts && output == own_output) {
          ++right;
        } else if (argc > 3) {
          std::printf("%s: %c named\n", name, static_cast<char>(verdict.layout));
        }
      } else {
        if (verdict.kind == quillon::VerdictKind::Ambiguous) column = 6;
        if (argc > 3) std::printf("%s: %s\n", name, verdict.reason.c_str());
      }
      ++matrix[l][column];
    }
  }
  int binary_named = 0;
  const std::vector<std::string> binaries = binary_files();
  for (std::size_t i = 0; i < binaries.size(); ++i) {
    char name[32];
    std::snprintf(name, sizeof name, "bin-%02zu.lst", i + 1);
    write_list(folder, name, binaries[i]);
    quillon::ListFindings findings;
    if (probe(binaries[i], findings).kind == quillon::VerdictKind::Named) ++binary_named;
  }

  std::printf("written in | named A    B    C    D    E    F | ambiguous | none fits\n");
  for (std::size_t l = 0; l < quillon::kLayoutCount; ++l) {
    std::printf("%c          |", static_cast<char>(quillon::kLayouts[l]));
    for (std::size_t c = 0; c < 6; ++c) std::printf(" %4d", matrix[l][c]);
    std::printf(" | %9d | %9d\n", matrix[l][6], matrix[l][7]);
  }
  const double share = 100.0 * right / lists;
  std::printf(
      "right: %d of %d lists (%.1f %%); a layout that fails named: %d; binary files "
      "named: %d of %zu; lists made again to convert in their layout: %d\n",
      right, lists, share, named_failing, binary_named, binaries.size(), remade);
  return share >= 99.0 && named_failing == 0 && binary_named == 0 ? 0 : 1;
}
