// quillon-probe: that it reads a list as each layout's conversion does, the doubts it finds, its
// verdicts, and its command line through the built program.

#include <gtest/gtest.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#ifndef _WIN32
#include <fcntl.h>
#include <unistd.h>
#endif

#include "probe/doubts.h"
#include "probe/probe.h"
#include "probe/verdict.h"
#include "run_quillon.h"
#include "support/encodings.h"
#include "support/memory_io.h"

namespace {

using quillon::Doubt;
using quillon::InputFormat;
using quillon::ListFindings;
using quillon::VerdictKind;
using namespace quillon_test;

ListFindings probe_text(std::string_view list, std::size_t block_size = 4096) {
  MemorySource memory{list};
  std::vector<char> buffer(quillon::line_source_buffer_size(block_size));
  quillon::LineSource lines;
  open_memory_lines(lines, memory, buffer);
  ListFindings findings;
  quillon::probe_lines(lines, findings);
  return findings;
}

// What each layout's row says is what a conversion in that layout does: how it ends, in which
// line, and how many areas it writes before.
TEST(Probe, EachLayoutEndsAsItsConversion) {
  using namespace std::string_literals;
  const std::string lists[] = {
      read_file(fs::path(QUILLON_EXAMPLES) / "layout-a.lst"),
      read_file(fs::path(QUILLON_EXAMPLES) / "layout-b.lst"),
      read_file(fs::path(QUILLON_EXAMPLES) / "layout-f.lst"),
      "TAG1 .. One\r\nTAG2\r\n Two\r\n\"T3\",\"Three\"\r\n",
      "T1 .. " + std::string(1500, 'x') + " tail\nT2 .. y\n",
      "AB\x00 .. zero\nT2 .. Two\n"s,
      utf8_to_utf16("TAG1\n Desc one\nTAG2\n", false),
      "TAG1\n Desc\nTAG2",
      "",
  };
  for (const std::string& list : lists) {
    const ListFindings findings = probe_text(list, 7);
    for (std::size_t i = 0; i < quillon::kLayoutCount; ++i) {
      const InputFormat format = quillon::kLayouts[i];
      std::string output;
      const quillon::Conversion conversion = convert_in_memory(format, list, output);
      const quillon::LayoutFindings& found = findings.layouts[i];
      SCOPED_TRACE(std::string(1, static_cast<char>(format)) + " of " + list.substr(0, 30));
      EXPECT_EQ(found.areas, conversion.records_written);
      if (conversion.end == quillon::RunEnd::Converted) {
        EXPECT_EQ(found.end, quillon::ReadResult::EndOfInput);
      } else {
        ASSERT_EQ(conversion.end, quillon::RunEnd::FormatError);
        EXPECT_EQ(found.end, quillon::ReadResult::FormatError);
        EXPECT_EQ(found.error_line, conversion.line_counter);
      }
    }
  }
}

// Each kind of doubt, shown by a list, in the layout and lines where it stands.
TEST(Probe, DoubtsByKind) {
  using namespace std::string_literals;
  const struct {
    const char* name;
    InputFormat format;
    std::string list;
    Doubt doubt;
    std::vector<std::int64_t> lines;
  } cases[] = {
      {"a tab joins the tag",
       InputFormat::A,
       "T1\tOne .. x\nT2 .. Two\n",
       Doubt::TagPunctuation,
       {1}},
      {"a quote and a comma in a tag",
       InputFormat::A,
       "\"T1\",One x\n",
       Doubt::TagPunctuation,
       {1}},
      {"comments as areas",
       InputFormat::A,
       ";; c\n// c\n-- c\nREM c\n#x c\nT1 .. ok\n",
       Doubt::TagLikeComment,
       {1, 2, 3, 4, 5}},
      {"a rule as an area", InputFormat::C, "=== Areas ===\nT1 x\n", Doubt::TagWithoutLetters, {1}},
      {"a marker in the tag", InputFormat::A, "*T1 .. One\n", Doubt::TagLedByAsterisk, {1}},
      {"a heading in F", InputFormat::F, "Areas\n  T1 .. One\n", Doubt::EmptyTag, {1}},
      {"a header row",
       InputFormat::D,
       "\"Tag\",\"Description\"\n\"T1\",\"One\"\n",
       Doubt::HeaderRow,
       {1}},
      {"layout A read as C",
       InputFormat::C,
       "T1 ...... One\nT2 . Two\n",
       Doubt::DescriptionDots,
       {1, 2}},
      {"layout D read as E, with a semicolon",
       InputFormat::E,
       "\"T1\";\"One\"\n",
       Doubt::DescriptionPunctuation,
       {1}},
      {"layout C read as A", InputFormat::A, "T1   \"One\"\n", Doubt::DescriptionQuoted, {1}},
      {"layout D read as E", InputFormat::E, "\"T1\",\"One\"\n", Doubt::DescriptionStrayQuote, {1}},
      {"no closing quote in D",
       InputFormat::D,
       "\"T1\",\"One\n\"T2\",\"Two\"\n",
       Doubt::DescriptionUnclosed,
       {1}},
      {"a tab in a description", InputFormat::C, "T1 One\tx\n", Doubt::DescriptionTab, {1}},
      {"an empty description", InputFormat::C, "T1   \n", Doubt::EmptyDescription, {1}},
      {"no description in F", InputFormat::F, "  T1\n  T2 .. Two\n", Doubt::NotAvailable, {1}},
      {"a line over 998 bytes",
       InputFormat::A,
       "T1 .. " + std::string(995, 'x') + " tail words\nT2 .. Two\n",
       Doubt::LongLine,
       {1, 2}},
      {"a wrapped description in B",
       InputFormat::B,
       "TAG1\n One\n   more\nTAG2\n Two\n",
       Doubt::WrappedDescription,
       {3}},
      {"an entry of F passed over in B",
       InputFormat::B,
       "Areas\n ** T1 ..... One\n\n ** T2 ..... Two\n  note\n",
       Doubt::IndentedLinePassedOver,
       {4, 5}},
      {"\"* TAG\" passed over in F",
       InputFormat::F,
       "* T1 .. One\n** T2 .. Two\n* linux\tLinux\n* Please ask first.\n",
       Doubt::AsteriskLinePassedOver,
       {1, 3}},
      {"\"*<tab>TAG\" passed over in F",
       InputFormat::F,
       "*\tT1 .. One\n*\tT2\n  T3 .. Three\n",
       Doubt::AsteriskLinePassedOver,
       {1, 2}},
      {"a line of prose or code",
       InputFormat::A,
       "The areas below are carried here\nreturn 0;\nLINUX Linux users\nNews of the day\n",
       Doubt::TagLikeWord,
       {1, 2}},
      {"a tag line of code in B",
       InputFormat::B,
       "def main(path):\n    return path\nLINUX\n Linux\n",
       Doubt::TagLikeWord,
       {2}},
      {"another list's columns",
       InputFormat::A,
       "John Smith, 55, Oslo\nT2 Sale, trade, wanted\nT3 a,b,c\n",
       Doubt::DescriptionColumns,
       {1, 3}},
      {"a description emptied, and one that is empty",
       InputFormat::A,
       "T1 .... x\nT2 .. Two\n",
       Doubt::DescriptionEmptied,
       {1}},
      {"layout A's separator alone, read as C",
       InputFormat::C,
       "T1 ......\nT2 .. Two\n",
       Doubt::DescriptionEmptied,
       {1}},
      {"a description emptied in D",
       InputFormat::D,
       "\"T1\",\"x\"\n\"T2\",\"Two\"\n",
       Doubt::DescriptionEmptied,
       {1}},
      {"doubled quotes in D",
       InputFormat::D,
       "\"PASCAL\",\"Pascal \"\"Delphi\"\" and friends\"\n\"T2\",\"Two\"\n",
       Doubt::DoubledQuotes,
       {1}},
      {"doubled quotes after D's tag, a one-byte one too, and none past spaces and a comma",
       InputFormat::D,
       "\"T1\"\",  \"One\"\n\"X \"\"    ,    \"Two\"\n\"T3  \"    ,    "
       "\"Three\"\n\"T4\",\"Four\"\n",
       Doubt::DoubledQuotes,
       {1, 2}},
      {"doubled quotes in E",
       InputFormat::E,
       "\"T1\"\"x\",One\n\"T2\",Two \"\"2\"\"\n\"T3\",Three\n",
       Doubt::DoubledQuotes,
       {1, 2}},
      {"text between, after and past D's quoted fields",
       InputFormat::D,
       "\"T1\" \"General\" talk\n\"T2\" and \"Two\"\n\"T3\",\"Three\",\"x\"\n"
       "\"SCIFI\",Talk about \"Star\" Trek\n\"T5\" , \"Five\" ;\n",
       Doubt::TextOutsideQuotes,
       {1, 2, 3, 4}},
      {"a header row by its description",
       InputFormat::E,
       "\"ID\",Description\n\"T1\",One\n",
       Doubt::HeaderRow,
       {1}},
      // Lines that end in CR alone run on to the line limit or to the end of the list.
      {"CR line ends",
       InputFormat::A,
       "T1 .. One\r\nT2 .. Two\nT3 .. Three\rT4 .. Four\r",
       Doubt::CarriageReturn,
       {3}},
      {"CR line ends in B",
       InputFormat::B,
       "TAG1\n One\nTAG2\n Two\rTAG3\r Three\r",
       Doubt::CarriageReturn,
       {4}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const ListFindings findings = probe_text(c.list);
    const quillon::FoundLines& found =
        findings.layouts[quillon::layout_index(c.format)].doubts[static_cast<std::size_t>(c.doubt)];
    ASSERT_EQ(found.count, static_cast<std::int64_t>(c.lines.size()));
    for (std::size_t i = 0; i < c.lines.size(); ++i) EXPECT_EQ(found.first[i], c.lines[i]);
  }
  // Doubts that belong to other layouts than these: the dots are layout A's separator only in
  // what layout C reads; a quoted tag is no comment; quotes around a description are B's and
  // C's own.
  const struct {
    const char* name;
    InputFormat format;
    std::string list;
    Doubt doubt;
  } absent[] = {
      {"dots in E", InputFormat::E, "\"T1\",... more\n\"T2\",. Two\n", Doubt::DescriptionDots},
      {"dots in B", InputFormat::B, "T1\n ... more\n", Doubt::DescriptionDots},
      {"a quoted REM", InputFormat::D, "\"REM\",\"Remarks\"\n", Doubt::TagLikeComment},
      {"quotes in B", InputFormat::B, "T1\n \"One\"\n", Doubt::DescriptionQuoted},
      {"an empty description is no emptied one", InputFormat::C, "T1   \n",
       Doubt::DescriptionEmptied},
      {"a tag in capitals", InputFormat::A, "NEWS of the net, daily.\n", Doubt::TagLikeWord},
      {"numbers in a description", InputFormat::A, "ZONE1 Regions 1, 2, 3\n",
       Doubt::DescriptionColumns},
      {"a line of 997 bytes and its LF", InputFormat::A,
       "T1 .. " + std::string(991, 'x') + "\nT2 .. Two\n", Doubt::LongLine},
  };
  for (const auto& c : absent) {
    SCOPED_TRACE(c.name);
    const ListFindings findings = probe_text(c.list);
    EXPECT_EQ(findings.layouts[quillon::layout_index(c.format)]
                  .doubts[static_cast<std::size_t>(c.doubt)]
                  .count,
              0);
  }
  // Lines passed over are counted as lines, never as areas.
  const ListFindings notes = probe_text(" LINUX\n* T2 .. Two\n* T3 .. Three\n");
  const quillon::LayoutFindings& f = notes.layouts[quillon::layout_index(InputFormat::F)];
  EXPECT_EQ(f.areas, 1);
  EXPECT_EQ(f.passed_over, 2);
  EXPECT_EQ(f.doubtful, 0);
  EXPECT_EQ(f.doubts[static_cast<std::size_t>(Doubt::AsteriskLinePassedOver)].count, 2);
  // The bundled lists, each in its own layout, leave no doubt but layout F's heading lines.
  for (const char* layout : {"a", "b", "c", "d", "e"}) {
    const ListFindings findings = probe_text(
        read_file(fs::path(QUILLON_EXAMPLES) / (std::string("layout-") + layout + ".lst")));
    EXPECT_EQ(findings.layouts[static_cast<std::size_t>(layout[0] - 'a')].doubtful, 0) << layout;
  }
}

// A tag is matched against the common words in one load of eight bytes only where eight lie in
// its line: a tag at the very end of the text read, where nothing may be read past it, is read
// no further.
TEST(Probe, ReadsNoTagPastItsLine) {
  const struct {
    std::string_view tag, after;
    bool common;
  } cases[] = {{"the", " x", true},     {"an", " a", true},     {"echo", " a", true},
               {"then", " it", true},   {"thanks", " x", true}, {"Zq", " x", false},
               {"netmail", " x", false}};
  for (const auto& c : cases) {
    FencedBytes line;
    line.resize(c.tag.size() + c.after.size());
    const std::span<char> bytes = line.bytes();
    std::memcpy(bytes.data(), c.tag.data(), c.tag.size());
    std::memcpy(bytes.data() + c.tag.size(), c.after.data(), c.after.size());
    const std::string_view tag(bytes.data(), c.tag.size());
    const std::string_view after(bytes.data() + c.tag.size(), c.after.size());
    EXPECT_EQ((quillon::tag_doubts(tag, after) & quillon::doubt_bit(Doubt::TagLikeWord)) != 0,
              c.common)
        << c.tag << c.after;
    // The text after the tag held apart from it: the tag alone ends where nothing may be read.
    FencedBytes alone;
    alone.resize(c.tag.size());
    std::memcpy(alone.bytes().data(), c.tag.data(), c.tag.size());
    const std::string apart(c.after);
    EXPECT_EQ((quillon::tag_doubts({alone.bytes().data(), c.tag.size()}, apart) &
               quillon::doubt_bit(Doubt::TagLikeWord)) != 0,
              c.common)
        << c.tag << c.after << ", apart";
  }
}

TEST(Probe, ListsCutByZeroBytesAndControls) {
  using namespace std::string_literals;
  const ListFindings findings = probe_text("T1 .. One\nT2\0 .. Two\nT3 .. \x01\x02 x\n"s);
  EXPECT_EQ(findings.zero_bytes.count, 1);
  EXPECT_EQ(findings.zero_bytes.first[0], 2);
  EXPECT_EQ(findings.control_bytes, 2u);
  EXPECT_EQ(findings.lines, 3);
  // White space (a tab, VT, FF, a CR) and a colour code are no control bytes; DEL and an escape
  // that opens no colour code are.
  const ListFindings spaces = probe_text("T1 .. \t\v\f\r\x1b[1mOne\x1b[0m\nT2 .. \x7f\x1b(B\f\n");
  EXPECT_EQ(spaces.control_bytes, 2u);
  EXPECT_EQ(spaces.control_lines, 1);
  // Only the start of a list is sampled: controls far past it are not counted.
  std::string clean;
  while (clean.size() < quillon::kControlSample) clean += "AREA .. Area of the hub\n";
  std::string list = clean;
  for (int i = 0; i < 4000; ++i) list += "T .. \x01\x02\x03\n";
  const ListFindings sampled = probe_text(list);
  EXPECT_EQ(sampled.control_bytes, 0u);
  EXPECT_EQ(sampled.sampled_bytes, clean.size());
}

// A list made of `entries` lines or pairs of lines from `entry`, numbered from 1.
std::string repeated(int entries, const char* entry) {
  std::string list;
  for (int i = 1; i <= entries; ++i) {
    char line[160];
    std::snprintf(line, sizeof line, entry, i, i);
    list += line;
  }
  return list;
}

TEST(Probe, Verdicts) {
  using namespace std::string_literals;
  std::string noise;
  for (int i = 0; i < 4000; ++i) noise += static_cast<char>((i * 7919) % 3 == 0 ? 0 : i * 31);
  const std::string b_list = repeated(20, "AREA.%d\n Area number %d here\n");
  const std::string d_list = repeated(20, "\"AREA%d\",\"Area number %d\"\n");
  const std::string a_list = repeated(20, "AREA%d ..... Area number %d\n");
  const struct {
    const char* name;
    std::string list;
    VerdictKind kind;
    InputFormat layout;
    InputFormat other = InputFormat::None;
    std::int64_t line = 0;      // Broken: the line that breaks the layout
    std::string reason_part{};  // a part of the reason
  } cases[] = {
      {"layout A", read_file(fs::path(QUILLON_EXAMPLES) / "layout-a.lst"), VerdictKind::Named,
       InputFormat::A},
      {"layout C, which A reads alike", read_file(fs::path(QUILLON_EXAMPLES) / "layout-c.lst"),
       VerdictKind::Named, InputFormat::C},
      {"layout D, which E would keep a quote of",
       read_file(fs::path(QUILLON_EXAMPLES) / "layout-d.lst"), VerdictKind::Named, InputFormat::D},
      {"layout F, whose headings become areas",
       read_file(fs::path(QUILLON_EXAMPLES) / "layout-f.lst"), VerdictKind::Doubtful,
       InputFormat::F},
      {"UTF-16 without a mark", utf8_to_utf16("TAG1\n Desc one\nTAG2\n Two\n", true).substr(2),
       VerdictKind::Named, InputFormat::B},
      {"layout F, no description for a tag", " LINUX\n* Please ask before posting.\n",
       VerdictKind::Named, InputFormat::F},
      // B reads the heading and the first entry as one area, and passes over the others.
      {"layout F with a heading, which B reads once",
       "Areas of the hub\n" + repeated(10, " ** AREA%d ..... Area number %d\n"),
       VerdictKind::Doubtful, InputFormat::F},
      // Weighed on the whole list: A drops the dots of one description, and every other one of
      // A's is in quotes of its own, which C keeps as its own.
      {"quoted C with one unquoted description",
       repeated(10, "AREA%d   \"Area number %d\"\n") + "MORE   ...and more\n",
       VerdictKind::Doubtful, InputFormat::C},
      // Doubts of a conversion that loses or invents: each its row, exit 4.
      {"a comment as an area", ";; Areas\n" + a_list, VerdictKind::Doubtful, InputFormat::A},
      {"a header row", "\"Tag\",\"Description\"\n" + d_list, VerdictKind::Doubtful, InputFormat::D},
      {"doubled quotes", d_list + "\"PASCAL\",\"Pascal \"\"Delphi\"\" and friends\"\n",
       VerdictKind::Doubtful, InputFormat::D},
      {"a wrapped description", b_list + "  and more of it\n", VerdictKind::Doubtful,
       InputFormat::B, InputFormat::None, 0, "but 1 line passed over is doubtful"},
      {"two wrapped descriptions and a comment", "AREA.0\n ; zero\n  more\n" + b_list + "  more\n",
       VerdictKind::Doubtful, InputFormat::B, InputFormat::None, 0,
       "but 1 of 21 areas and 2 lines passed over are doubtful"},
      {"CR line ends", "T1 .. One\rT2 .. Two\rT3 .. Three\r", VerdictKind::Doubtful,
       InputFormat::None, InputFormat::None, 0, "CR alone"},
      {"CR line ends in half the lines", "T0 .. Zero\nT1 .. One\rT2 .. Two\r",
       VerdictKind::Doubtful, InputFormat::None, InputFormat::None, 0, "CR alone"},
      // Near misses: the layout, the line, and why it breaks.
      {"B, a description indented by a tab",
       "AREA.ONE\n First area here\nAREA.TWO\n\tSecond area here\nAREA.THREE\n Third area here\n",
       VerdictKind::Broken, InputFormat::B, InputFormat::None, 4, "indented by a tab"},
      {"B, a comment on top", "; Areas of the hub\n" + b_list, VerdictKind::Broken, InputFormat::B,
       InputFormat::None, 2, "not indented"},
      {"B, a blank line between a tag and its description", b_list + "LAST\n\n Last area\n",
       VerdictKind::Broken, InputFormat::B, InputFormat::None, 42, "blank line"},
      {"B, a last tag without a description", b_list + "LAST\n", VerdictKind::Broken,
       InputFormat::B, InputFormat::None, 42, "ends after a tag line"},
      {"D, an unquoted tag", d_list + "LINUX,\"Linux\"\n" + d_list, VerdictKind::Broken,
       InputFormat::D, InputFormat::None, 21, "does not open with a quote"},
      {"D, two unquoted tags", d_list + "LINUX,\"Linux\"\n" + d_list + "AMIGA,\"Amiga\"\n" + d_list,
       VerdictKind::Broken, InputFormat::D, InputFormat::None, 21,
       "does not open with a quote (and 1 more line)"},
      {"D, three unquoted tags",
       d_list + "LINUX,\"Linux\"\n" + d_list + "AMIGA,\"Amiga\"\n" + d_list + "OS2,\"OS/2\"\n",
       VerdictKind::Broken, InputFormat::D, InputFormat::None, 21, "(and 2 more lines)"},
      {"D, a line indented by a tab", "\t\"T0\",\"Zero\"\n" + d_list, VerdictKind::Broken,
       InputFormat::D, InputFormat::None, 1, "indented by a tab"},
      {"A, a rule", a_list + "-------------------\n" + a_list, VerdictKind::Broken, InputFormat::A,
       InputFormat::None, 21, "without a space"},
      // ".NET" is a word: A drops its dot as a separator, C keeps it, and neither is doubtful.
      {"A and C apart without a doubt", "T1 .NET talk\nT2 .NET news\n", VerdictKind::Ambiguous,
       InputFormat::A, InputFormat::C, 0,
       "first in line 1: A gives T1,\"NET talk\", C gives T1,\".NET talk\""},
      {"an empty list", "", VerdictKind::NoneFits, InputFormat::None},
      {"no line long enough", "ab\n\ncd\n", VerdictKind::NoneFits, InputFormat::None},
      {"only F converts, and finds no tag", "Hello\nWorld\n", VerdictKind::NoneFits,
       InputFormat::None},
      // A layout given up is weighed no more, however light its doubts before.
      {"A given up after two areas", "T1 .. One\nT2 .. Two\n-----\n=====\n+++++\n",
       VerdictKind::NoneFits, InputFormat::None, InputFormat::None, 0, "finds no tag"},
      {"half of A's areas doubtful", ";; Areas\nLINUX ..... Linux users\n", VerdictKind::NoneFits,
       InputFormat::None, InputFormat::None, 0, "no echo list"},
      // Text that is no list.
      {"prose",
       "The hub carries the areas of the net since the spring,\nand we think that the new "
       "ones will come soon.\nPlease ask the sysop before you post in them.\n",
       VerdictKind::NoneFits, InputFormat::None, InputFormat::None, 0, "no echo list"},
      {"a C source",
       "#include <stdio.h>\n\nint main(void) {\n  printf(\"hello\\n\");\n  return 0;\n}\n",
       VerdictKind::NoneFits, InputFormat::None},
      {"a shell script",
       "#!/bin/sh\nset -e\nfor f in *.lst; do\n  quillon A \"$f\" out.eco\ndone\n",
       VerdictKind::NoneFits, InputFormat::None},
      {"JSON", "{\n  \"name\": \"hub\",\n  \"areas\": 12,\n  \"sysop\": \"John\"\n}\n",
       VerdictKind::NoneFits, InputFormat::None},
      {"a mail",
       "From: John <john@hub.example>\nTo: All <all@hub.example>\nSubject: New areas\n\nHello "
       "all,\nplease add the areas below to the list.\n\nThanks,\nJohn\n",
       VerdictKind::NoneFits, InputFormat::None},
      {"CSV with spaces", "name, age, city\nJohn Smith, 55, Oslo\nMary Jones, 40, Bern\n",
       VerdictKind::NoneFits, InputFormat::None},
      {"quoted CSV with a header row",
       "\"Name\",\"Email\",\"Phone\"\n\"John\",\"j@x.example\",\"555\"\n\"Mary\",\"m@x."
       "example\",\"556\"\n",
       VerdictKind::NoneFits, InputFormat::None},
      // The binary threshold: a heading in colour, or in glyphs of code page 437, is text.
      {"a heading in colour", "; \033[1;33mEcho areas\033[0m\nLINUX ..... Linux users\n",
       VerdictKind::Named, InputFormat::A},
      {"a heading in glyphs", "; \x10\x10 Echo areas \x11\x11\x01\nLINUX ..... Linux users\n",
       VerdictKind::Named, InputFormat::A},
      {"controls in every line", repeated(20, "T%d .. \x01\x02\x03 x %d\n"), VerdictKind::NoneFits,
       InputFormat::None, InputFormat::None, 0, "binary"},
      // Controls above the tab too, eight bytes of a line at a time.
      {"controls of 0x0E to 0x1F in every line", repeated(20, "\x0e\x15\x1fT%d .. x %d\n"),
       VerdictKind::NoneFits, InputFormat::None, InputFormat::None, 0, "binary"},
      {"a zero byte in every tenth line", repeated(9, "T%d .. x %d\n") + "T0 .. xy\0z\n"s,
       VerdictKind::NoneFits, InputFormat::None, InputFormat::None, 0, "binary"},
      {"a zero byte in one line of eleven", repeated(10, "T%d .. x %d\n") + "T0 .. xy\0z\n"s,
       VerdictKind::Named, InputFormat::A},
      {"binary", "PK\x03\x04"s + noise, VerdictKind::NoneFits, InputFormat::None, InputFormat::None,
       0, "binary"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const quillon::Verdict verdict = quillon::decide(probe_text(c.list));
    EXPECT_EQ(verdict.kind, c.kind) << verdict.reason;
    if (c.kind != VerdictKind::NoneFits) {
      EXPECT_EQ(verdict.layout, c.layout);
      EXPECT_EQ(verdict.other, c.other);
    }
    EXPECT_EQ(verdict.line, c.line);
    EXPECT_NE(verdict.reason.find(c.reason_part), std::string::npos) << verdict.reason;
  }
  // A failed read is no verdict.
  MemorySource failing{.bytes = "T1 .. One\nT2 .. Two\n", .fail_at = 5};
  std::vector<char> buffer(quillon::line_source_buffer_size(64));
  quillon::LineSource lines;
  open_memory_lines(lines, failing, buffer);
  ListFindings findings;
  quillon::probe_lines(lines, findings);
  EXPECT_EQ(quillon::decide(findings).kind, VerdictKind::Unreadable);
  EXPECT_EQ(findings.layouts[0].end, quillon::ReadResult::ReadError);
}

// A layout reads on past a line that breaks it: its conversion's figures stop there, the whole
// list's go on; and one that too many lines break gives up.
TEST(Probe, ReadsOnPastABreak) {
  const std::string list = repeated(10, "\"T%d\",\"Area %d\"\n") + "LINUX,\"Linux\"\n" +
                           repeated(10, "\"U%d\",\"Area %d\"\n");
  const ListFindings findings = probe_text(list);
  const quillon::LayoutFindings& d = findings.layouts[quillon::layout_index(InputFormat::D)];
  EXPECT_EQ(d.end, quillon::ReadResult::FormatError);
  EXPECT_EQ(d.error_line, 11);
  EXPECT_EQ(d.areas, 10);
  EXPECT_EQ(d.records, 20);
  EXPECT_EQ(d.breaks, 1);
  EXPECT_FALSE(d.given_up);
  EXPECT_TRUE(findings.layouts[quillon::layout_index(InputFormat::B)].given_up);
  // A doubt past the break counts for the whole list, not for the conversion.
  const ListFindings past = probe_text(list + "\"PASCAL\",\"Pascal \"\"Delphi\"\" and friends\"\n");
  const quillon::LayoutFindings& after = past.layouts[quillon::layout_index(InputFormat::D)];
  EXPECT_EQ(after.doubtful, 0);
  EXPECT_EQ(after.doubtful_records, 1);
  EXPECT_EQ(after.doubts[static_cast<std::size_t>(Doubt::DoubledQuotes)].count, 0);
  // Fewer than 16 records: two breaks leave the layout reading, a third gives it up.
  for (const int breaks : {2, 3}) {
    SCOPED_TRACE(breaks);
    std::string broken = repeated(5, "\"T%d\",\"Area %d\"\n");
    for (int i = 0; i < breaks; ++i)
      broken += "LINUX,\"Linux\"\n" + repeated(2, "\"U%d\",\"Area %d\"\n");
    const ListFindings findings_broken = probe_text(broken);
    const quillon::LayoutFindings& d2 =
        findings_broken.layouts[quillon::layout_index(InputFormat::D)];
    EXPECT_EQ(d2.given_up, breaks == 3);
    EXPECT_EQ(d2.breaks, breaks);
  }
  // Layout B takes a line that is no description for the next tag line.
  const ListFindings b = probe_text("; comment\nAREA.ONE\n One\nAREA.TWO\n Two\n");
  const quillon::LayoutFindings& found = b.layouts[quillon::layout_index(InputFormat::B)];
  EXPECT_EQ(found.error_line, 2);
  EXPECT_EQ(found.records, 2);
  EXPECT_EQ(found.breaks, 1);
}

// Through the built program: the report's last line, -q, the exit statuses, standard input,
// the options, and errors with their reasons.
TEST(ProbeCommand, ReportsAndExitCodes) {
  const fs::path folder = make_temp_folder();
  write_file(folder / "a.lst", read_file(fs::path(QUILLON_EXAMPLES) / "layout-a.lst"));
  write_file(folder / "ambiguous.lst", "T1 .NET talk\nT2 .NET news\n");
  write_file(folder / "empty.lst", "");
  write_file(folder / "comment.lst", ";; Areas\nLINUX ..... Linux users\nAMIGA ..... Amiga\n");
  write_file(folder / "broken.lst",
             "AREA.ONE\n First area here\nAREA.TWO\n\tSecond area here\nAREA.THREE\n Third\n");
  write_file(folder / "cr.lst", "T1 .. One\rT2 .. Two\r");
  write_file(folder / "c.lst", read_file(fs::path(QUILLON_EXAMPLES) / "layout-c.lst"));
  // A drops the dot of ".NET" that C keeps: their outputs part in line 1.
  write_file(folder / "c-apart.lst", "T1 .NET talk\nT2   \"Two\"\n");
  const struct {
    const char* name;
    std::vector<std::string> args;
    int exit_code;
    std::string console;  // "" where only the last line is checked
    std::string last_line;
  } cases[] = {
      {"quiet, named", {"-q", "a.lst"}, 0, "A\n", ""},
      {"quiet after the name", {"a.lst", "--quiet"}, 0, "A\n", ""},
      {"quiet, with doubts", {"-q", "comment.lst"}, 4, "A\n", ""},
      {"quiet, broken", {"-q", "broken.lst"}, 5, "", ""},
      {"quiet, CR line ends", {"-q", "cr.lst"}, 4, "", ""},
      {"quiet, ambiguous", {"-q", "ambiguous.lst"}, 6, "", ""},
      {"quiet, none fits", {"-q", "empty.lst"}, 2, "", ""},
      {"the report", {"a.lst"}, 0, "", "likely layout: A"},
      {"the same output", {"c.lst"}, 0, "", "likely layout: C (A gives the same output)"},
      {"an output apart", {"c-apart.lst"}, 0, "", "likely layout: C"},
      {"with doubts", {"comment.lst"}, 4, "", "likely layout: A, but 1 of 3 areas is doubtful"},
      {"the whole report",
       {"comment.lst"},
       4,
       "comment.lst: 3 lines, 8-bit text\n"
       "\n"
       "layout  conversion                  areas  passed over  doubtful\n"
       "A       converts                        3            0         1\n"
       "B       format error in line 2          0            0         0\n"
       "C       converts                        3            0         3\n"
       "D       format error in line 1          0            0         0\n"
       "E       format error in line 1          0            0         0\n"
       "F       converts                        3            0         3\n"
       "\n"
       "A: 1 x a tag that holds a space, a quote, a comma, a tab, a colon or a bracket: line 1\n"
       "A: 1 x a comment turned into an area (;, #, //, --, REM): line 1\n"
       "A: 1 x a tag without a letter (a number, a date, a marker or a rule): line 1\n"
       "C: 1 x a tag that holds a space, a quote, a comma, a tab, a colon or a bracket: line 1\n"
       "C: 1 x a comment turned into an area (;, #, //, --, REM): line 1\n"
       "C: 1 x a tag without a letter (a number, a date, a marker or a rule): line 1\n"
       "C: 2 x a description that begins with the separator's dots: lines 2, 3\n"
       "F: 3 x an empty tag: lines 1, 2, 3\n"
       "F: 3 x \"Not available\" for a missing description: lines 1, 2, 3\n"
       "\n"
       "likely layout: A, but 1 of 3 areas is doubtful\n",
       "likely layout: A, but 1 of 3 areas is doubtful"},
      {"broken",
       {"broken.lst"},
       5,
       "",
       "likely layout: B, but line 4 breaks it: a description line indented by a tab"},
      {"CR line ends",
       {"cr.lst"},
       4,
       "",
       "no layout named: its lines end in CR alone, and run together: make them end in LF "
       "first (tr '\\r' '\\n')"},
      {"ambiguous",
       {"ambiguous.lst"},
       6,
       "",
       "ambiguous: A or C: both convert without a doubt, to different output; first in line 1: "
       "A gives T1,\"NET talk\", C gives T1,\".NET talk\""},
      {"none fits",
       {"empty.lst"},
       2,
       "",
       "no layout fits: each layout ends in a format error or finds no area"},
      {"a name after --", {"--", "a.lst"}, 0, "", "likely layout: A"},
      {"missing list", {"no such.lst"}, 3, "", ""},
      {"a directory", {"."}, 3, "", ""},
      {"no list", {}, 1, "", ""},
      {"two lists", {"a.lst", "a.lst"}, 1, "", ""},
      {"unknown option", {"-x", "a.lst"}, 1, "", ""},
      {"version", {"--version"}, 0, "quillon-probe 1.1\n", ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const Outcome run = run_probe(folder, c.args);
    EXPECT_EQ(run.exit_code, c.exit_code) << run.console << run.errors;
    if (!c.console.empty() || c.last_line.empty()) {
      if (c.exit_code == 1 || c.exit_code == 3) {
        EXPECT_EQ(run.console, "");
        EXPECT_NE(run.errors, "");
      } else {
        EXPECT_EQ(run.console, console_text(c.console));
      }
    } else {
      std::string text = run.console;
      std::erase(text, '\r');
      ASSERT_FALSE(text.empty());
      text.pop_back();
      EXPECT_EQ(text.substr(text.rfind('\n') + 1), c.last_line);
    }
  }
  // The errors tell their reason, as the system gives it.
  const Outcome missing = run_probe(folder, {"no such.lst"});
  EXPECT_NE(missing.errors.find("quillon-probe: cannot open no such.lst for reading: "),
            std::string::npos)
      << missing.errors;
  EXPECT_NE(missing.errors.find(std::strerror(ENOENT)), std::string::npos) << missing.errors;
  const Outcome directory = run_probe(folder, {"."});
  EXPECT_NE(directory.errors.find(std::strerror(EISDIR)), std::string::npos) << directory.errors;
  const Outcome help = run_probe(folder, {"--help"});
  EXPECT_EQ(help.exit_code, 0);
  EXPECT_EQ(help.console.rfind(console_text("Usage: quillon-probe [-q] LIST\n"), 0), 0u);
  // Five line numbers of a kind at most, then dots for the rest.
  write_file(folder / "comments.lst", std::string(6, '\n') + ";; Areas\n;; Areas\n" +
                                          repeated(4, ";; Areas %d of %d\n") +
                                          repeated(40, "AREA%d ..... Area number %d\n"));
  const Outcome comments = run_probe(folder, {"comments.lst"});
  EXPECT_NE(comments.console.find(console_text(
                "A: 6 x a comment turned into an area (;, #, //, --, REM): lines 7, 8, 9, 10, 11, "
                "...\n")),
            std::string::npos)
      << comments.console;
#ifndef _WIN32
  // "-" is standard input, which the report names so.
  for (const bool quiet : {true, false}) {
    const int list = open((folder / "comment.lst").c_str(), O_RDONLY);
    ASSERT_GE(list, 0);
    const Outcome piped = run_probe(
        folder, quiet ? std::vector<std::string>{"-q", "-"} : std::vector<std::string>{"-"}, list);
    close(list);
    EXPECT_EQ(piped.exit_code, 4) << piped.errors;
    EXPECT_EQ(quiet ? piped.console : piped.console.substr(0, piped.console.find('\n') + 1),
              quiet ? "A\n" : "standard input: 3 lines, 8-bit text\n");
  }
  // A report that cannot be written is no verdict, whatever the verdict was; nor is a help text.
  const std::string unwritten =
      std::string("quillon-probe: cannot write the report: ") + std::strerror(ENOSPC) + "\n";
  const struct {
    const char* command;
    std::string errors;
  } full_cases[] = {
      {"quillon-probe -q a.lst", unwritten},
      {"quillon-probe comment.lst", unwritten},
      {"quillon-probe --help", ""},
      {"quillon-probe --version", ""},
  };
  for (const auto& c : full_cases) {
    SCOPED_TRACE(c.command);
    const Outcome full = run_shell(folder, std::string(c.command) + " 2>&1 >/dev/full");
    EXPECT_EQ(full.exit_code, 1);
    EXPECT_EQ(full.console, c.errors);
  }
  // A read that fails is told with its reason: standard input open for writing alone, and a
  // file the system cannot read from its start.
  const struct {
    const char* command;
    std::string errors;
  } unread[] = {
      {"quillon-probe - 0>written", "standard input: " + std::string(std::strerror(EBADF))},
      {"quillon-probe /proc/self/mem", "/proc/self/mem: " + std::string(std::strerror(EIO))},
  };
  for (const auto& c : unread) {
    SCOPED_TRACE(c.command);
    const Outcome failed = run_shell(folder, std::string(c.command) + " 2>&1");
    EXPECT_EQ(failed.exit_code, 3);
    EXPECT_EQ(failed.console, "quillon-probe: cannot read " + c.errors + "\n");
  }
#endif
  fs::remove_all(folder);
}

// The report's first line names how the list's bytes were taken.
TEST(ProbeCommand, NamesTheEncoding) {
  const fs::path folder = make_temp_folder();
  const std::string list = "TAG1\n Desc one\nTAG2\n Two\n";
  const struct {
    const char* name;
    std::string bytes;
    const char* encoding;
  } cases[] = {
      {"plain", list, "8-bit text"},
      {"UTF-8 with its mark", "\xEF\xBB\xBF" + list, "UTF-8 with a byte-order mark"},
      {"UTF-16LE with its mark", utf8_to_utf16(list, false), "UTF-16LE with a byte-order mark"},
      {"UTF-16BE with its mark", utf8_to_utf16(list, true), "UTF-16BE with a byte-order mark"},
      {"UTF-16LE without", utf8_to_utf16(list, false).substr(2),
       "UTF-16LE without a byte-order mark"},
      {"UTF-16BE without", utf8_to_utf16(list, true).substr(2),
       "UTF-16BE without a byte-order mark"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    write_file(folder / "list.lst", c.bytes);
    const Outcome run = run_probe(folder, {"list.lst"});
    EXPECT_EQ(run.exit_code, 0) << run.errors;
    EXPECT_EQ(run.console.substr(0, run.console.find('\n') + 1),
              console_text(std::string("list.lst: 4 lines, ") + c.encoding + "\n"));
  }
  fs::remove_all(folder);
}

}  // namespace
