// quillon-probe's labelled corpus, made here in the style of real hub lists and of the other
// text a user may hand it, and the check of its verdicts and exit statuses:
//  - clean lists, 100 a layout by default, each converting whole and faithfully in its own
//    layout: the probe must name that layout, or one whose output is the same byte for byte,
//    with exit status 0, for at least 99 % of them;
//  - flawed lists, as many: clean lists with one flaw of many kinds put in, a line that breaks
//    the layout, or one that the conversion loses, cuts or turns into an invented area: not one
//    may get exit status 0, and of those whose own layout ends in a format error at least 95 %
//    must be named in that layout, with the line that breaks it (CR line ends, which run all
//    the lines together, are counted apart: they must be told);
//  - text that is no list (prose, mails, program sources, JSON, CSV and others) and binary
//    files: no layout may be named for the binary files, nor for at least 13 in 15 of the text;
//  - short lists with a heading in colour or in code-page-437 glyphs: text, not binary.
// Prints what each group got, and exits 1 when the verdicts fall short.
//   quillon_probe_corpus [LISTS_PER_LAYOUT] [FOLDER] [why]
// With FOLDER, each file is also written there (A-0001.lst, A-bad-0001.lst, text-prose-01.lst,
// bin-01.lst, ...), to be probed by the program itself; with a third argument, every file probed
// wrong is named, with its verdict.
//
// Which layouts give the same output, and where a flawed list's layout stops, is found by
// converting it in each layout apart from the probe, with the record reader.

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
#include "support/memory_io.h"
#include "support/read_records.h"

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

// A description of a few words; `quotes` allows a quoted word inside (never first), `accents` bytes
// of an 8-bit code page, and `long_one` makes it run past the line limit.
std::string make_description(Random& random, bool quotes, bool accents, bool long_one) {
  std::string text;
  const std::uint32_t words = long_one ? 240 + random.below(100) : 1 + random.below(7);
  for (std::uint32_t i = 0; i < words; ++i) {
    if (i > 0) text += ' ';
    if (accents && random.chance(10)) {
      text += random.pick(kAccented);
    } else if (quotes && i > 0 && random.chance(4)) {  // a quote first: layout E's separator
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
  bool quoted_c;            // layout C: descriptions in quotes
  std::uint32_t furniture;  // percent of entries with a line of furniture before them
  // Each list has a way of its own to write an entry, and now and then strays from it.
  std::uint32_t way;
};

const char* const kSentences[] = {"Echo list of the net, as of 2026-12-01",
                                  "Areas carried by this hub",
                                  "Send changes to the hub",
                                  "All areas are moderated",
                                  "Last update: 2026-11-30",
                                  "Questions? Ask the sysop"};

std::string formatted(const char* pattern, const char* text) {
  char line[200];
  std::snprintf(line, sizeof line, pattern, text);
  return line;
}

// A line of list furniture for layout `format` that a conversion in that layout passes over:
// what hubs put between entries.
std::string furniture(Random& random, InputFormat format, const Style& style) {
  const std::string eol = style.eol;
  const char* sentence = random.pick(kSentences);
  switch (format) {
    case InputFormat::A:
    case InputFormat::C: {
      static const char* const kLines[] = {"; %s", "# %s",           "", "", "- - - - - - - -",
                                           ";",    "; ---- %s ----", "#"};
      return formatted(random.pick(kLines), sentence) + eol;
    }
    case InputFormat::B:
      // An indented note passes over only where no description comes right before it.
      return random.chance(50) ? eol : eol + "  " + sentence + eol;
    case InputFormat::D:
    case InputFormat::E: {
      static const char* const kLines[] = {"; %s", "# %s", "", "", "-", ";", "   "};
      return formatted(random.pick(kLines), sentence) + eol;
    }
    case InputFormat::F: {
      static const char* const kLines[] = {"", "", " * = new area", "-", " * %s", "  "};
      return formatted(random.pick(kLines), sentence) + eol;
    }
    case InputFormat::None:
      break;
  }
  return eol;
}

// One entry written cleanly in `format`, with the tag and the description given.
std::string entry(Random& random, InputFormat format, const Style& style, const std::string& tag,
                  const std::string& description) {
  const std::string trail = style.trailing_spaces && random.chance(30) ? "   " : "";
  const char* eol = style.eol;
  switch (format) {
    case InputFormat::A: {
      static const char* const kSeparators[] = {
          " ........ ", " ... ", " . ", "   ", " ", " .................. ", " .... ", "  ..  "};
      const std::string separator =
          random.chance(90) ? kSeparators[style.way % 8] : random.pick(kSeparators);
      return tag + separator + description + trail + eol;
    }
    case InputFormat::B: {
      const std::string indent(1 + random.below(4), ' ');
      return tag + (random.chance(10) ? "  (moderated)" : "") + eol + indent + description + trail +
             eol;
    }
    case InputFormat::C: {
      const std::string gap(1 + (style.way + random.below(3)) % 18, ' ');
      return tag + gap + (style.quoted_c ? "\"" + description + "\"" : description) + trail + eol;
    }
    case InputFormat::D: {
      static const char* const kBetween[] = {",", ",", ",", " , ", ";", ", "};
      const char* between = random.chance(90) ? kBetween[style.way % 6] : random.pick(kBetween);
      const std::string indent = random.chance(5) ? "  " : "";
      return indent + "\"" + tag + "\"" + between + "\"" + description + "\"" + trail + eol;
    }
    case InputFormat::E: {
      static const char* const kBetween[] = {",", ",", ", ", "\t", " ,", ",\t"};
      const char* between = random.chance(90) ? kBetween[style.way % 6] : random.pick(kBetween);
      return "\"" + tag + "\"" + between + description + trail + eol;
    }
    case InputFormat::F: {
      static const char* const kMarkers[] = {"*", "**", "  ", "\t", "   ", " ** ", "***"};
      static const char* const kSeparators[] = {" ..... ", " ", "\t", " .. ", "\t\t", "   "};
      std::string line =
          (random.chance(80) ? kMarkers[style.way % 7] : random.pick(kMarkers)) + tag;
      if (!random.chance(8)) {
        line += (random.chance(80) ? kSeparators[style.way % 6] : random.pick(kSeparators)) +
                description;
      }
      return line + trail + eol;
    }
    case InputFormat::None:
      break;
  }
  return "";
}

std::string clean_description(Random& random, InputFormat format, const Style& style) {
  // Layouts D and C (in quotes) take no quote inside a description.
  const bool quotes = format == InputFormat::A || format == InputFormat::B ||
                      format == InputFormat::E || format == InputFormat::F;
  return make_description(random, quotes, style.accents, false);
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

// A list in the making: its pieces (entries and furniture, each whole lines), and its style.
struct Draft {
  Style style{};
  std::vector<std::string> pieces;
  std::vector<bool> entries;    // for each piece, whether it is an entry
  std::size_t first_entry = 0;  // the piece of the first entry
};

void add_piece(Draft& draft, std::string piece, bool entry) {
  draft.pieces.push_back(std::move(piece));
  draft.entries.push_back(entry);
}

void insert_piece(Draft& draft, std::size_t at, std::string piece, bool entry) {
  draft.pieces.insert(draft.pieces.begin() + static_cast<std::ptrdiff_t>(at), std::move(piece));
  draft.entries.insert(draft.entries.begin() + static_cast<std::ptrdiff_t>(at), entry);
}

Draft make_draft(InputFormat format, Random& random) {
  Draft draft;
  Style& style = draft.style;
  style.eol = random.chance(50) ? "\r\n" : "\n";
  style.trailing_spaces = random.chance(30);
  style.accents = random.chance(30);
  style.quoted_c = random.chance(85);
  style.furniture = random.pick({0u, 2u, 5u, 10u, 20u});
  style.way = random.next();
  // 5 to 5000 entries, as many small lists as large ones.
  static const std::uint32_t kSizes[] = {5, 8, 12, 20, 35, 60, 100, 200, 400, 1000, 2500, 5000};
  const std::uint32_t entries = random.pick(kSizes) + random.below(5);
  if (random.chance(40)) add_piece(draft, furniture(random, format, style), false);  // a heading
  draft.first_entry = draft.pieces.size();
  for (std::uint32_t i = 0; i < entries; ++i) {
    if (random.chance(style.furniture)) add_piece(draft, furniture(random, format, style), false);
    add_piece(
        draft,
        entry(random, format, style, make_tag(random), clean_description(random, format, style)),
        true);
  }
  return draft;
}

// The list's bytes: its pieces, maybe without the last line end, maybe with a byte-order mark
// or in UTF-16.
std::string finish(const Draft& draft, Random& random, bool keep_encoding = false) {
  std::string list;
  for (const std::string& piece : draft.pieces) list += piece;
  if (random.chance(30)) {  // the last line without its line end
    while (!list.empty() && (list.back() == '\n' || list.back() == '\r')) list.pop_back();
  }
  if (keep_encoding) return list;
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

// An entry piece of the draft, at random.
std::size_t some_entry(const Draft& draft, Random& random) {
  for (;;) {
    const auto at = random.below(static_cast<std::uint32_t>(draft.pieces.size()));
    if (draft.entries[at]) return at;
  }
}

void insert_line(Draft& draft, Random& random, const std::string& line) {
  insert_piece(draft, some_entry(draft, random), line + draft.style.eol, false);
}

void replace_entry(Draft& draft, Random& random, const std::string& text) {
  draft.pieces[some_entry(draft, random)] = text + draft.style.eol;
}

std::string one_word_description(Random& random) {
  std::string word = random.pick(kWords);
  return word.size() < 2 ? "Chat" : word;
}

// A flaw put into a clean draft in `format`: a line that breaks the layout, or that its
// conversion loses, cuts short or turns into an area that is none. Returns its name.
const char* add_flaw(Draft& draft, InputFormat format, Random& random, bool& cr_line_ends) {
  const Style& style = draft.style;
  const std::string tag = make_tag(random);
  const std::string description = clean_description(random, format, style);
  const char* sentence = random.pick(kSentences);
  static const char* const kRules[] = {"-------------------",
                                       "===================", "*******************",
                                       "___________________", "+-----------------+"};
  static const char* const kComments[] = {";; %s", "// %s", "-- %s --", "REM %s", "## %s", "#! %s"};
  static const char* const kProse[] = {
      "Please send changes of these areas to the hub.", "The areas below are carried by the hub,",
      "If you want an area, ask the sysop.", "Here are the areas of the net:"};
  // Flaws every layout can have: lines run together by CR line ends, a line over the limit.
  switch (random.below(12)) {
    case 0:
      cr_line_ends = true;
      return "CR line ends";
    case 1:
      draft.pieces[some_entry(draft, random)] =
          format == InputFormat::F
              ? "  " + tag + " ..... " + make_description(random, false, false, true) + style.eol
              : entry(random, format, style, tag, make_description(random, false, false, true));
      return "a line over the limit";
    default:
      break;
  }
  switch (format) {
    case InputFormat::A:
    case InputFormat::C:
      switch (random.below(10)) {
        case 0:
          insert_line(draft, random, random.pick(kRules));
          return "a rule";
        case 1:
          insert_line(draft, random, tag);
          return "a tag alone";
        case 2:
          insert_line(draft, random, "    " + tag + " " + description);
          return "an indented line";
        case 3:
          insert_line(draft, random, formatted(random.pick(kComments), sentence));
          return "a comment as an area";
        case 4:
          insert_line(draft, random, formatted("=== %s ===", sentence));
          return "a rule with words";
        case 5:
          insert_piece(draft, draft.first_entry,
                       random.pick({"AREA ........ DESCRIPTION", "Tag   Description",
                                    "AREATAG DESCRIPTION", "Echo      Description"}) +
                           std::string(style.eol),
                       false);
          return "a header row";
        case 6:
          replace_entry(draft, random,
                        tag + "\t" + make_description(random, false, false, false) + " and more");
          return "a tab for a separator";
        case 7:
          replace_entry(draft, random, tag + (format == InputFormat::A ? " .... x" : "   x"));
          return "a description of one byte";
        case 8:
          insert_line(draft, random, random.pick(kProse));
          return "a line of prose";
        default:
          if (format == InputFormat::A) {
            replace_entry(draft, random, tag + " ......");
            return "a tag and its separator alone";
          }
          insert_line(draft, random, "\t" + tag + " " + description);
          return "an entry led by a tab";
      }
    case InputFormat::B:
      switch (random.below(8)) {
        case 0:
          replace_entry(draft, random, tag + style.eol + "\t" + description);
          return "a description indented by a tab";
        case 1:
          replace_entry(draft, random, tag + style.eol + style.eol + " " + description);
          return "a blank line between a tag and its description";
        case 2:
          insert_piece(
              draft, 0,
              formatted(random.pick({"; %s", "%s", "# %s"}), sentence) + std::string(style.eol),
              false);
          return "a comment on top";
        case 3:
          add_piece(draft, tag + "_X" + style.eol, false);  // never short
          return "a last tag without its description";
        case 4:
          replace_entry(draft, random, tag + style.eol + description);
          return "a description not indented";
        case 5:
          replace_entry(draft, random,
                        tag + style.eol + " " + description + style.eol + "    " +
                            make_description(random, false, false, false));
          return "a wrapped description";
        case 6:
          replace_entry(draft, random, tag + style.eol + " x");
          return "a description of one byte";
        default:
          insert_piece(draft, draft.first_entry,
                       std::string("AREA") + style.eol + " Description" + style.eol, false);
          return "a header row";
      }
    case InputFormat::D:
    case InputFormat::E: {
      const bool d = format == InputFormat::D;
      switch (random.below(11)) {
        case 0:
          replace_entry(draft, random, tag + "," + (d ? "\"" + description + "\"" : description));
          return "an unquoted tag";
        case 1:
          insert_line(draft, random, "\t\"" + tag + "\"," + (d ? "\"x y\"" : "x y"));
          return "an entry indented by a tab";
        case 2:
          insert_line(draft, random, formatted(random.pick(kComments), sentence));
          return "a comment";
        case 3:
          replace_entry(draft, random, "\"" + tag + "\"");
          return "a tag alone";
        case 4:
          replace_entry(draft, random, std::string("\"\",") + (d ? "\"Chat\"" : "Chat"));
          return "an empty tag";
        case 5:
          insert_piece(draft, draft.first_entry,
                       (d ? random.pick({"\"Tag\",\"Description\"", "\"Area\",\"Title\"",
                                         "\"Name\",\"Description\""})
                          : random.pick({"\"Tag\",Description", "\"Area\",Description"})) +
                           std::string(style.eol),
                       false);
          return "a header row";
        case 6:
          replace_entry(draft, random,
                        "\"" + tag + "\"," +
                            (d ? "\"Pascal \"\"Delphi\"\" and friends\""
                               : "Pascal \"\"Delphi\"\" and friends"));
          return "doubled quotes";
        case 7:
          replace_entry(draft, random, "\"" + tag + "\"," + (d ? "\"x\"" : "x"));
          return "a description of one byte";
        case 8:
          if (d) {
            replace_entry(draft, random,
                          "\"" + tag + "\",\"" + one_word_description(random) + "\" (moderated)");
            return "text after the description";
          }
          replace_entry(draft, random, "\"" + tag + "\",\"" + description + "\"");
          return "a quoted description";
        case 9:
          if (d) {
            replace_entry(draft, random,
                          "\"" + tag + "\" and \"" + one_word_description(random) + "\"");
            return "text between the fields";
          }
          replace_entry(draft, random, "\"" + tag + "\"" + "\"\"," + description);
          return "doubled quotes after the tag";
        default:
          if (d) {
            replace_entry(draft, random, "\"" + tag + "\",\"" + description + "\",\"2026\"");
            return "a third column";
          }
          insert_line(draft, random, random.pick(kRules));
          return "a rule";
      }
    }
    case InputFormat::F:
      switch (random.below(7)) {
        case 0:
          insert_line(draft, random, sentence);
          return "a heading";
        case 1:
          insert_line(draft, random, random.pick(kRules));
          return "a rule";
        case 2:
          insert_line(draft, random, "* " + tag + " ..... " + description);
          return "a single asterisk and a space";
        case 3:
          insert_line(draft, random, formatted(random.pick(kComments), sentence));
          return "a comment";
        case 4:
          replace_entry(draft, random, "  " + tag + " x");
          return "a description of one byte";
        case 5:
          replace_entry(draft, random, tag + " ..... " + description);
          return "an entry without its marker";
        default:
          insert_line(draft, random, random.pick(kProse));
          return "a line of prose";
      }
    case InputFormat::None:
      break;
  }
  return "";
}

std::string with_cr_line_ends(std::string list) {
  std::string out;
  for (std::size_t i = 0; i < list.size(); ++i) {
    if (list[i] == '\r' && i + 1 < list.size() && list[i + 1] == '\n') continue;
    out += list[i] == '\n' ? '\r' : list[i];
  }
  return out;
}

// Text that is no echo list: what else a user may hand the probe.
const char* const kTextKinds[] = {"prose", "mail", "c-source",  "python",     "shell",
                                  "json",  "csv",  "csv-space", "csv-quoted", "tsv",
                                  "ini",   "html", "markdown",  "makefile",   "log"};

std::string prose_line(Random& random, std::size_t width) {
  static const char* const kProseWords[] = {
      "the",    "of",     "and",    "to",     "in",       "that",  "we",      "hub",
      "areas",  "people", "echo",   "mail",   "new",      "week",  "because", "would",
      "should", "about",  "board",  "system", "network",  "users", "again",   "soon",
      "since",  "before", "after",  "their",  "messages", "long",  "very",    "much",
      "sysop",  "nodes",  "region", "think",  "know",     "every", "really",  "thing"};
  std::string line;
  while (line.size() < width) {
    if (!line.empty()) line += ' ';
    std::string word = random.pick(kProseWords);
    if (random.chance(8)) word += random.pick({",", ".", ";", "."});
    if (random.chance(5)) word[0] = static_cast<char>(word[0] - 'a' + 'A');
    line += word;
  }
  return line;
}

std::string prose(Random& random, std::size_t lines, const char* eol) {
  std::string text;
  for (std::size_t i = 0; i < lines; ++i) {
    if (i > 0 && random.chance(15)) text += eol;  // a new paragraph
    std::string line = prose_line(random, 50 + random.below(25));
    if (random.chance(30)) line[0] = static_cast<char>(line[0] - 'a' + 'A');
    text += line + (random.chance(25) ? "." : "") + eol;
  }
  return text;
}

std::string make_text(const std::string& kind, std::uint64_t seed) {
  Random random{seed};
  const char* eol = random.chance(50) ? "\r\n" : "\n";
  const std::uint32_t size = 4 + random.below(60);
  std::string text;
  const auto add = [&](const std::string& line) { text += line + eol; };
  if (kind == "prose") {
    text = prose(random, size, eol);
  } else if (kind == "mail") {
    add("From: " + std::string(random.pick({"John Smith", "Mary Jones", "Sysop"})) +
        " <sysop@hub.example>");
    add("To: " + std::string(random.pick({"All", "Areafix", "Moderators"})) + " <all@net.example>");
    add("Subject: " + std::string(random.pick({"New areas", "Re: echo list", "Hub news"})));
    add("Date: Mon, 21 Dec 2026 10:" + std::to_string(10 + random.below(50)) + ":00 +0000");
    if (random.chance(50)) add("Message-ID: <" + std::to_string(random.next()) + "@hub.example>");
    if (random.chance(50)) add("Content-Type: text/plain; charset=us-ascii");
    add("");
    add(random.pick({"Hello all,", "Hi,", "Dear sysops,"}));
    add("");
    text += prose(random, 2 + size / 4, eol);
    add("");
    add(random.pick({"Regards,", "Thanks,", "Cheers,"}));
    add(random.pick({"John", "Mary Jones", "The sysop"}));
    if (random.chance(50)) add("-- ");
  } else if (kind == "c-source") {
    add("#include <stdio.h>");
    add("#include <string.h>");
    add("");
    for (std::uint32_t f = 0; f < 1 + size / 12; ++f) {
      add("/* " + prose_line(random, 30) + " */");
      add(std::string(random.pick({"static int", "int", "void", "static void"})) + " step" +
          std::to_string(f) + "(const char* text, int count) {");
      for (std::uint32_t i = 0; i < 3 + random.below(8); ++i) {
        add(random.pick({"  int total = 0;", "  for (int i = 0; i < count; ++i) {",
                         "    total += text[i];", "  }", "  if (count == 0) return;",
                         "  printf(\"%d\\n\", total);", "  return total;",
                         "  memset(buffer, 0, sizeof buffer);",
                         "  // "
                         "the rest of it"}));
      }
      add("}");
      add("");
    }
  } else if (kind == "python") {
    add(random.pick(
        {"#!/usr/bin/env python3", "\"\"\"Tools for the echo list.\"\"\"", "import os"}));
    add("import sys");
    add("");
    for (std::uint32_t f = 0; f < 1 + size / 10; ++f) {
      add("def step" + std::to_string(f) + "(path, count=0):");
      for (std::uint32_t i = 0; i < 2 + random.below(7); ++i) {
        add(random.pick({"    total = 0", "    for line in open(path):", "        total += 1",
                         "    if count:", "        return None",
                         "    print(total, file=sys.stderr)", "    return total",
                         "    # "
                         "the rest of it"}));
      }
      add("");
    }
    add("if __name__ == \"__main__\":");
    add("    step0(sys.argv[1])");
  } else if (kind == "shell") {
    add("#!/bin/sh");
    add(random.pick({"set -e", "set -eu",
                     "# "
                     "convert the lists"}));
    for (std::uint32_t i = 0; i < size / 2; ++i) {
      add(random.pick({"for f in *.lst; do", "  quillon A \"$f\" \"${f%.lst}.eco\"", "done",
                       "if [ -f areas.eco ]; then", "  echo \"done\"", "fi", "count=$((count + 1))",
                       "echo \"$count lists\" >&2", "cd \"$(dirname \"$0\")\""}));
    }
  } else if (kind == "json") {
    add("{");
    add("  \"name\": \"hub-" + std::to_string(random.below(100)) + "\",");
    add("  \"version\": " + std::to_string(random.below(9)) + ",");
    if (random.chance(50)) {
      add("  \"areas\": [");
      for (std::uint32_t i = 0; i < size / 3; ++i) {
        add("    {\"tag\": \"" + make_tag(random) + "\", \"description\": \"" +
            make_description(random, false, false, false) + "\"},");
      }
      add("  ],");
    } else {
      for (std::uint32_t i = 0; i < size / 2; ++i) {
        add("  \"" + make_tag(random) + "\": \"" + make_description(random, false, false, false) +
            "\",");
      }
    }
    add("  \"moderated\": true");
    add("}");
  } else if (kind == "csv" || kind == "csv-space" || kind == "tsv") {
    const std::string comma = kind == "csv" ? "," : kind == "tsv" ? "\t" : ", ";
    add("name" + comma + "age" + comma + "city" + comma + "email");
    for (std::uint32_t i = 0; i < size; ++i) {
      add(std::string(random.pick({"John Smith", "Mary", "Ann Lee", "Bob"})) + comma +
          std::to_string(18 + random.below(60)) + comma +
          random.pick({"London", "New York", "Bern", "Oslo"}) + comma + "user" + std::to_string(i) +
          "@mail.example");
    }
  } else if (kind == "csv-quoted") {
    add(random.pick({"\"Name\",\"Email\",\"Phone\"", "\"id\",\"title\",\"author\",\"year\""}));
    for (std::uint32_t i = 0; i < size; ++i) {
      add("\"" + std::string(random.pick({"John Smith", "Mary", "Ann Lee", "Bob"})) + "\",\"" +
          random.pick({"a@mail.example", "Words of a title", "x"}) + "\",\"" +
          std::to_string(random.below(100000)) + "\"");
    }
  } else if (kind == "ini") {
    for (std::uint32_t s = 0; s < 1 + size / 6; ++s) {
      add("[section" + std::to_string(s) + "]");
      for (std::uint32_t i = 0; i < 2 + random.below(5); ++i) {
        add(random.pick({"path = /var/spool/echo", "name=hub", "count = 12", "; a comment",
                         "enabled = yes", "Description = the hub of the net"}));
      }
      add("");
    }
  } else if (kind == "html") {
    add("<!DOCTYPE html>");
    add("<html>");
    add("<head><title>Echo areas</title></head>");
    add("<body>");
    for (std::uint32_t i = 0; i < size; ++i) {
      add(random.pick({"<p>", "  <li>", "<h2>", "<td>"}) + prose_line(random, 30) + "</p>");
    }
    add("</body>");
    add("</html>");
  } else if (kind == "markdown") {
    add("# " + std::string(random.pick(kSentences)));
    add("");
    text += prose(random, size / 2, eol);
    add("");
    add("```");
    add("quillon A list.lst areas.eco");
    add("```");
    for (std::uint32_t i = 0; i < 3; ++i) add("- " + prose_line(random, 30));
  } else if (kind == "makefile") {
    add("CFLAGS = -O2 -Wall");
    add("all: quillon");
    for (std::uint32_t i = 0; i < size / 3; ++i) {
      add("step" + std::to_string(i) + ".o: step" + std::to_string(i) + ".c");
      add("\t$(CC) $(CFLAGS) -c -o $@ $<");
    }
    add(".PHONY: all clean");
  } else {  // a log
    for (std::uint32_t i = 0; i < size; ++i) {
      add("2026-12-21 10:" + std::to_string(10 + random.below(50)) + ":0" +
          std::to_string(random.below(10)) + " " + random.pick({"INFO", "WARN", "ERROR"}) + " " +
          prose_line(random, 30));
    }
  }
  return text;
}

// A short list with a heading in colour, or in glyphs of code page 437 (which are controls in
// any other reading), that the layout passes over.
std::string coloured_list(std::uint64_t seed, InputFormat& format) {
  Random random{seed};
  format = random.chance(50) ? InputFormat::A : InputFormat::D;
  Style style{};
  style.eol = random.chance(50) ? "\r\n" : "\n";
  style.way = random.next();
  std::string list =
      random.pick({"; \033[1;33mEcho areas\033[0m", "# \x10 Echo areas \x11",
                   "; \x1E\x1E Areas of the hub \x1F\x1F", "; \033[1;32mAreas\033[0m of the hub",
                   "; \x04 Echo list \x04", "# \033[7m Echo list \033[0m"}) +
      std::string(style.eol);
  for (std::uint32_t i = 0; i < 1 + random.below(6); ++i) {
    list += entry(random, format, style, make_tag(random),
                  make_description(random, false, false, false));
  }
  return list;
}

// The whole output of a conversion in `format`; false when it ends in a format error, whose
// line goes to `error_line`.
bool convert(std::string_view list, InputFormat format, std::string& output,
             std::int64_t* error_line = nullptr) {
  const quillon_test::RecordsRead read = quillon_test::read_records(format, list);
  output = read.output;
  if (error_line != nullptr) *error_line = read.line_counter;
  return read.end == quillon::ReadResult::EndOfInput;
}

std::vector<char> buffer(quillon::line_source_buffer_size(quillon::kDefaultBlockSize));

quillon::Verdict probe(std::string_view list) {
  quillon_test::MemorySource memory{list};
  quillon::LineSource lines;
  quillon::open_line_source(lines, quillon_test::read_from_memory, &memory, buffer);
  quillon::ListFindings findings;
  quillon::probe_lines(lines, findings);
  return quillon::decide(findings);
}

// Binary files a user might hand the probe by mistake: an archive, a program, an image,
// compressed data, noise.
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
                                    std::string_view("%PDF-1.4\n%\xE2\xE3\n", 14),
                                    std::string_view("SQLite format 3\0", 16),
                                    std::string_view("\xFF\xD8\xFF\xE0\0\x10JFIF", 10)};
  for (int i = 0; i < 32; ++i) {
    std::string file(heads[i % 8]);
    const std::uint32_t size = 200 + random.below(20000);
    // Programs and archives are full of zero bytes and small numbers; compressed data is
    // noise.
    const bool noise = i % 8 == 4;
    for (std::uint32_t j = 0; j < size; ++j) {
      const std::uint32_t kind = random.below(10);
      file += static_cast<char>(noise      ? random.below(256)
                                : kind < 3 ? 0
                                : kind < 5 ? random.below(32)
                                           : random.below(256));
    }
    if (i % 8 == 2) {  // after a PNG's header, a 0x1A hides the rest: leave it readable
      file[6] = 'x';
    }
    files.push_back(file);
  }
  return files;
}

void write_file(const char* folder, const std::string& name, const std::string& bytes) {
  if (folder == nullptr) return;
  const std::string path = std::string(folder) + "/" + name;
  if (std::FILE* file = std::fopen(path.c_str(), "wb")) {
    std::fwrite(bytes.data(), 1, bytes.size(), file);
    std::fclose(file);
  }
}

// The verdict as the report's last line tells it, in brief.
std::string verdict_text(const quillon::Verdict& verdict) {
  std::string text;
  if (verdict.layout != InputFormat::None) text += static_cast<char>(verdict.layout);
  if (verdict.other != InputFormat::None)
    text += std::string(" or ") + static_cast<char>(verdict.other);
  if (!text.empty()) text += ", ";
  return text + verdict.reason + " (exit " +
         std::to_string(quillon::probe_exit_code(verdict.kind)) + ")";
}

}  // namespace

int main(int argc, char** argv) {
  const int per_layout = argc > 1 ? std::atoi(argv[1]) : 100;
  const char* folder = argc > 2 && argv[2][0] != '\0' ? argv[2] : nullptr;
  const bool why = argc > 3;
  char name[64];

  // Clean lists. Columns: A to F named with exit 0, then with doubts, broken, ambiguous, none.
  std::array<std::array<int, 10>, 6> matrix{};
  int right = 0, lists = 0, named_failing = 0;
  for (std::size_t l = 0; l < quillon::kLayoutCount; ++l) {
    const InputFormat format = quillon::kLayouts[l];
    for (int i = 0; i < per_layout; ++i) {
      Random random{1000 * l + static_cast<std::uint64_t>(i)};
      const Draft draft = make_draft(format, random);
      const std::string list = finish(draft, random);
      std::string own_output, output;
      if (!convert(list, format, own_output)) {
        std::printf("a clean list that does not convert in its layout: %c %d\n",
                    static_cast<char>(format), i);
        return 1;
      }
      ++lists;
      std::snprintf(name, sizeof name, "%c-%04d.lst", static_cast<char>(format), i + 1);
      write_file(folder, name, list);
      const quillon::Verdict verdict = probe(list);
      std::size_t column = 9;
      switch (verdict.kind) {
        case quillon::VerdictKind::Named: {
          column = quillon::layout_index(verdict.layout);
          const bool converts = convert(list, verdict.layout, output);
          if (!converts) ++named_failing;
          if (converts && output == own_output) {
            ++right;
            break;
          }
          if (why) std::printf("%s: %c named\n", name, static_cast<char>(verdict.layout));
          break;
        }
        case quillon::VerdictKind::Doubtful:
          column = 6;
          break;
        case quillon::VerdictKind::Broken:
          column = 7;
          break;
        case quillon::VerdictKind::Ambiguous:
          column = 8;
          break;
        default:
          break;
      }
      if (why && column >= 6) std::printf("%s: %s\n", name, verdict_text(verdict).c_str());
      ++matrix[l][column];
    }
  }
  std::printf("clean lists\n");
  std::printf(
      "written in | named, exit 0: A    B    C    D    E    F | doubts | broken | "
      "ambiguous | none\n");
  for (std::size_t l = 0; l < quillon::kLayoutCount; ++l) {
    std::printf("%c          |              ", static_cast<char>(quillon::kLayouts[l]));
    for (std::size_t c = 0; c < 6; ++c) std::printf(" %4d", matrix[l][c]);
    std::printf(" | %6d | %6d | %9d | %4d\n", matrix[l][6], matrix[l][7], matrix[l][8],
                matrix[l][9]);
  }
  const double share = 100.0 * right / lists;
  std::printf("right with exit 0: %d of %d (%.1f %%); a layout that fails named: %d\n\n", right,
              lists, share, named_failing);

  // Flawed lists.
  int flawed = 0, flawed_trusted = 0, format_errors = 0, near_misses_named = 0, cr_lists = 0,
      cr_doubtful = 0;
  std::array<int, 7> flawed_status{};  // by exit status
  for (std::size_t l = 0; l < quillon::kLayoutCount; ++l) {
    const InputFormat format = quillon::kLayouts[l];
    for (int i = 0; i < per_layout; ++i) {
      Random random{7'000'000 + 1000 * l + static_cast<std::uint64_t>(i)};
      Draft draft = make_draft(format, random);
      bool cr_line_ends = false;
      const char* flaw = add_flaw(draft, format, random, cr_line_ends);
      std::string list = finish(draft, random, cr_line_ends);
      if (cr_line_ends) list = with_cr_line_ends(list);
      std::string clean_output, output;
      std::int64_t error_line = 0;
      const bool converts = convert(list, format, output, &error_line);
      ++flawed;
      std::snprintf(name, sizeof name, "%c-bad-%04d.lst", static_cast<char>(format), i + 1);
      write_file(folder, name, list);
      const quillon::Verdict verdict = probe(list);
      const int status = quillon::probe_exit_code(verdict.kind);
      ++flawed_status[static_cast<std::size_t>(status)];
      if (status == 0) {
        ++flawed_trusted;
        if (why)
          std::printf("%s (%s): exit 0, %c\n", name, flaw, static_cast<char>(verdict.layout));
      }
      if (cr_line_ends) {
        ++cr_lists;
        cr_doubtful += verdict.kind == quillon::VerdictKind::Doubtful;
      } else if (!converts) {
        ++format_errors;
        // A layout that reads the list as its own does, up to the same line, is as right.
        std::string named_output;
        std::int64_t named_line = 0;
        if (verdict.kind == quillon::VerdictKind::Broken && verdict.line == error_line &&
            (verdict.layout == format ||
             (!convert(list, verdict.layout, named_output, &named_line) &&
              named_line == error_line && named_output == output))) {
          ++near_misses_named;
        } else if (why) {
          std::printf("%s (%s, line %lld): %s\n", name, flaw, static_cast<long long>(error_line),
                      verdict_text(verdict).c_str());
        }
      }
    }
  }
  std::printf("flawed lists: %d; exit 0: %d, 2: %d, 4: %d, 5: %d, 6: %d\n", flawed, flawed_trusted,
              flawed_status[2], flawed_status[4], flawed_status[5], flawed_status[6]);
  std::printf(
      "of the %d with a line that breaks their layout, named with that line: %d "
      "(%.1f %%); of the %d with CR line ends, told so (exit 4): %d\n\n",
      format_errors, near_misses_named, 100.0 * near_misses_named / format_errors, cr_lists,
      cr_doubtful);

  // Text that is no list.
  const int per_kind = std::max(4, per_layout / 10);
  int texts = 0, texts_named = 0, kinds_named = 0;
  std::printf("text that is no list, %d a kind: those given a letter\n", per_kind);
  for (const char* kind : kTextKinds) {
    int named = 0;
    for (int i = 0; i < per_kind; ++i) {
      const std::string text = make_text(kind, 50'000 + static_cast<std::uint64_t>(i));
      std::snprintf(name, sizeof name, "text-%s-%02d.lst", kind, i + 1);
      write_file(folder, name, text);
      const quillon::Verdict verdict = probe(text);
      ++texts;
      if (verdict.kind != quillon::VerdictKind::NoneFits) {
        ++named;
        if (why) std::printf("%s: %s\n", name, verdict_text(verdict).c_str());
      }
    }
    std::printf("  %-10s %d\n", kind, named);
    texts_named += named;
    kinds_named += named > 0;
  }
  std::printf("given a letter: %d of %d texts; kinds with any: %d of %zu\n\n", texts_named, texts,
              kinds_named, std::size(kTextKinds));

  // Binary files, and short lists with a heading in colour or in glyphs.
  int binary_named = 0;
  const std::vector<std::string> binaries = binary_files();
  for (std::size_t i = 0; i < binaries.size(); ++i) {
    std::snprintf(name, sizeof name, "bin-%02zu.lst", i + 1);
    write_file(folder, name, binaries[i]);
    if (probe(binaries[i]).kind != quillon::VerdictKind::NoneFits) ++binary_named;
  }
  int coloured = 0, coloured_right = 0;
  for (int i = 0; i < 20; ++i) {
    InputFormat format = InputFormat::None;
    const std::string list = coloured_list(90'000 + static_cast<std::uint64_t>(i), format);
    std::snprintf(name, sizeof name, "colour-%02d.lst", i + 1);
    write_file(folder, name, list);
    const quillon::Verdict verdict = probe(list);
    ++coloured;
    if (verdict.kind == quillon::VerdictKind::Named && verdict.layout == format) {
      ++coloured_right;
    } else if (why) {
      std::printf("%s: %s\n", name, verdict_text(verdict).c_str());
    }
  }
  std::printf(
      "binary files given a verdict other than none: %d of %zu; short lists with colour "
      "or glyphs named right: %d of %d\n",
      binary_named, binaries.size(), coloured_right, coloured);

  const bool met = share >= 99.0 && named_failing == 0 && flawed_trusted == 0 &&
                   near_misses_named * 100 >= format_errors * 95 && cr_doubtful == cr_lists &&
                   binary_named == 0 && texts_named * 15 <= texts * 2 && coloured_right == coloured;
  std::printf("%s\n", met ? "all targets met" : "targets NOT met");
  return met ? 0 : 1;
}
