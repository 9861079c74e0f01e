// quillon-probe: that it reads a list as each layout's conversion does, the doubts it finds, its
// verdicts, and its command line through the built program.

#include <gtest/gtest.h>

#include <string>
#include <vector>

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

// Runs the probe over bytes held in memory. The source and the buffer are declared before the line
// reader and outlive it, since lines reads through both until probe_lines returns. Small block
// sizes make lines cross from one block to the next, so a test can show that the findings do not
// depend on where the blocks fall.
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
  // Besides the bundled lists, these hold the awkward inputs: three layouts mixed in one list, a
  // line too long to be read whole, a zero byte, UTF-16, a last line without LF, and nothing at
  // all. The zero-byte list needs its s suffix; as a plain literal it would end after "AB".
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
    // One probe gives the findings of every layout, so it runs once per list, while the conversion
    // below runs once per layout. Blocks of 7 bytes are shorter than nearly all of these lines,
    // which makes the probe join lines from several blocks.
    const ListFindings findings = probe_text(list, 7);
    for (std::size_t i = 0; i < quillon::kLayoutCount; ++i) {
      const InputFormat format = quillon::kLayouts[i];
      std::string output;
      const quillon::Conversion conversion = convert_in_memory(format, list, output);
      const quillon::LayoutFindings& found = findings.layouts[i];
      SCOPED_TRACE(std::string(1, static_cast<char>(format)) + " of " + list.substr(0, 30));
      // The areas are compared before the end is looked at, because a conversion that stops at a
      // format error has still written the records that came before it.
      EXPECT_EQ(found.areas, conversion.records_written);
      if (conversion.end == quillon::RunEnd::Converted) {
        EXPECT_EQ(found.end, quillon::ReadResult::EndOfInput);
      } else {
        // Any end but these two stops the test here: the two checks below have a meaning only for
        // a format error, where the probe must name the same line as the conversion's counter.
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
      {"\"* TAG\" passed over in F",
       InputFormat::F,
       "* T1 .. One\n** T2 .. Two\n",
       Doubt::AsteriskLinePassedOver,
       {1}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const ListFindings findings = probe_text(c.list);
    // Two indexes lead to the entry: the layout's place as layout_index gives it, and the doubt's
    // own enumerator value. Reordering either enumeration without its array would make this read
    // another entry.
    const quillon::FoundLines& found =
        findings.layouts[quillon::layout_index(c.format)].doubts[static_cast<std::size_t>(c.doubt)];
    // This must be an ASSERT, so that the loop reads only as many line numbers as were found. It
    // also catches a doubt raised in more lines than the row lists.
    ASSERT_EQ(found.count, static_cast<std::int64_t>(c.lines.size()));
    for (std::size_t i = 0; i < c.lines.size(); ++i) EXPECT_EQ(found.first[i], c.lines[i]);
  }
  // The bundled lists, each in its own layout, leave no doubt but layout F's heading lines.
  for (const char* layout : {"a", "b", "c", "d", "e"}) {
    const ListFindings findings = probe_text(
        read_file(fs::path(QUILLON_EXAMPLES) / (std::string("layout-") + layout + ".lst")));
    // The letter gives the index, as 'c' - 'a' is 2, so this relies on the layouts A to E standing
    // in that order from index 0.
    EXPECT_EQ(findings.layouts[static_cast<std::size_t>(layout[0] - 'a')].doubtful, 0) << layout;
  }
}

TEST(Probe, ListsCutByZeroBytesAndControls) {
  using namespace std::string_literals;
  const ListFindings findings = probe_text("T1 .. One\nT2\0 .. Two\nT3 .. \x01\x02 x\n"s);
  EXPECT_EQ(findings.zero_bytes.count, 1);
  EXPECT_EQ(findings.zero_bytes.first[0], 2);
  EXPECT_EQ(findings.control_bytes, 2u);
  EXPECT_EQ(findings.lines, 3);
}

TEST(Probe, Verdicts) {
  using namespace std::string_literals;
  std::string noise;
  // The noise is computed, not random, so each run sees the same bytes. 7919 is no multiple of 3,
  // so the zeros fall on each third i: the bytes start 0, 31, 62, 0, 124. The cast keeps the low
  // eight bits of i * 31.
  for (int i = 0; i < 4000; ++i) noise += static_cast<char>((i * 7919) % 3 == 0 ? 0 : i * 31);
  // A Named verdict carries its layout and None as the other; an Ambiguous one carries both, here
  // A before C. In the UTF-16 row substr(2) cuts off the two bytes of the byte order mark, so the
  // encoding has to be found from the text itself.
  const struct {
    const char* name;
    std::string list;
    VerdictKind kind;
    InputFormat layout;
    InputFormat other;
  } cases[] = {
      {"layout A", read_file(fs::path(QUILLON_EXAMPLES) / "layout-a.lst"), VerdictKind::Named,
       InputFormat::A, InputFormat::None},
      {"layout C, which A reads alike", read_file(fs::path(QUILLON_EXAMPLES) / "layout-c.lst"),
       VerdictKind::Named, InputFormat::C, InputFormat::None},
      {"layout D, which E would keep a quote of",
       read_file(fs::path(QUILLON_EXAMPLES) / "layout-d.lst"), VerdictKind::Named, InputFormat::D,
       InputFormat::None},
      {"layout F", read_file(fs::path(QUILLON_EXAMPLES) / "layout-f.lst"), VerdictKind::Named,
       InputFormat::F, InputFormat::None},
      {"UTF-16 without a mark", utf8_to_utf16("TAG1\n Desc one\nTAG2\n Two\n", true).substr(2),
       VerdictKind::Named, InputFormat::B, InputFormat::None},
      // ".NET" is a word: A drops its dot as a separator, C keeps it, and neither is doubtful.
      {"A and C apart without a doubt", "T1 .NET talk\nT2 .NET news\n", VerdictKind::Ambiguous,
       InputFormat::A, InputFormat::C},
      {"an empty list", "", VerdictKind::NoneFits, InputFormat::None, InputFormat::None},
      {"no line long enough", "ab\n\ncd\n", VerdictKind::NoneFits, InputFormat::None,
       InputFormat::None},
      {"only F converts, and finds no tag", "Hello\nWorld\n", VerdictKind::NoneFits,
       InputFormat::None, InputFormat::None},
      {"binary", "PK\x03\x04"s + noise, VerdictKind::NoneFits, InputFormat::None,
       InputFormat::None},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const quillon::Verdict verdict = quillon::decide(probe_text(c.list));
    EXPECT_EQ(verdict.kind, c.kind) << verdict.reason;
    // With NoneFits the two layouts are not compared, so the None values in those rows only fill
    // the fields.
    if (c.kind != VerdictKind::NoneFits) {
      EXPECT_EQ(verdict.layout, c.layout);
      EXPECT_EQ(verdict.other, c.other);
    }
  }
  // A failed read is no verdict.
  MemorySource failing{.bytes = "T1 .. One\nT2 .. Two\n", .fail_at = 5};
  // The set-up of probe_text is repeated because that function takes just the text, and this
  // source has to fail part way. The text itself is a good layout A list, so the verdict can come
  // only from the failed read.
  std::vector<char> buffer(quillon::line_source_buffer_size(64));
  quillon::LineSource lines;
  open_memory_lines(lines, failing, buffer);
  ListFindings findings;
  quillon::probe_lines(lines, findings);
  EXPECT_EQ(quillon::decide(findings).kind, VerdictKind::Unreadable);
  EXPECT_EQ(findings.layouts[0].end, quillon::ReadResult::ReadError);
}

// Through the built program: the report, -q, the exit codes, standard input, and the options.
TEST(ProbeCommand, ReportsAndExitCodes) {
  const fs::path folder = make_temp_folder();
  write_file(folder / "a.lst", read_file(fs::path(QUILLON_EXAMPLES) / "layout-a.lst"));
  write_file(folder / "ambiguous.lst", "T1 .NET talk\nT2 .NET news\n");
  write_file(folder / "empty.lst", "");
  // The codes expected are 0 for a named layout, 1 for wrong arguments, 2 when none fits, 3 when
  // the list can't be read and 6 when two layouts remain. The names in args are relative, as the
  // program runs inside the folder.
  const struct {
    const char* name;
    std::vector<std::string> args;
    int exit_code;
    std::string console;  // "" where only the last line is checked
    std::string last_line;
  } cases[] = {
      {"quiet, named", {"-q", "a.lst"}, 0, "A\n", ""},
      {"quiet after the name", {"a.lst", "--quiet"}, 0, "A\n", ""},
      {"quiet, ambiguous", {"-q", "ambiguous.lst"}, 6, "", ""},
      {"quiet, none fits", {"-q", "empty.lst"}, 2, "", ""},
      {"the report", {"a.lst"}, 0, "", "likely layout: A"},
      {"ambiguous",
       {"ambiguous.lst"},
       6,
       "",
       "ambiguous: A or C: both convert without a doubt, to different output"},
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
    // A row is checked by its last line only if it gives one and leaves console empty. A row with
    // both empty, such as "quiet, ambiguous", comes in here and demands that nothing at all was
    // printed. For codes 1 and 3 standard output must be empty and the message must stand in
    // standard error.
    if (!c.console.empty() || c.last_line.empty()) {
      if (c.exit_code == 1 || c.exit_code == 3) {
        EXPECT_EQ(run.console, "");
        EXPECT_NE(run.errors, "");
      } else {
        EXPECT_EQ(run.console, console_text(c.console));
      }
    } else {
      std::string text = run.console;
      // Dropping CR lets the same expected line serve on Windows too. The text must not be empty
      // before pop_back, which takes off the final LF so that rfind finds the one before the last
      // line. If there is none, npos + 1 wraps to 0 and the whole text is compared.
      std::erase(text, '\r');
      ASSERT_FALSE(text.empty());
      text.pop_back();
      EXPECT_EQ(text.substr(text.rfind('\n') + 1), c.last_line);
    }
  }
  const Outcome help = run_probe(folder, {"--help"});
  EXPECT_EQ(help.exit_code, 0);
  // With a start position of 0, rfind can match only at the beginning, so this asks whether the
  // help starts with the usage line.
  EXPECT_EQ(help.console.rfind(console_text("Usage: quillon-probe [-q] LIST\n"), 0), 0u);
  fs::remove_all(folder);
}

}  // namespace
