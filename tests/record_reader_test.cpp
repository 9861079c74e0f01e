/*
 * Feeds short lists to the record reader and compares every record and the final result with what
 * each layout should give. The tests for a layout hand their cases to check_layout, which reads
 * each list through read_all at several block sizes and then has the different ways of converting
 * compared with each other. The cases fix the odd results as firmly as the plain ones, so a change
 * in the reader that alters any of them shows up here. Expected error numbers count lines from 1,
 * including lines that give no record.
 */
#include "reader/record_reader.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/memory_io.h"
#include "support/read_records.h"

namespace {

using quillon::InputFormat;
using quillon::ReadResult;

// Every result the reader gives for `input`, as "tag|description" for a record, then "end",
// "error N" (N the line counter) or "read error".
std::vector<std::string> read_all(InputFormat format, std::string_view input,
                                  std::size_t block_size) {
  // A format error needs no line here: "error N" is already among the results that read_records
  // returns, so only the other two ends are added.
  const quillon_test::RecordsRead read = quillon_test::read_records(format, input, block_size);
  std::vector<std::string> results = read.results;
  if (read.end == ReadResult::EndOfInput) results.push_back("end");
  if (read.end == ReadResult::ReadError) results.push_back("read error");
  return results;
}

// One list and all it should give, in order. The last entry of results is how the reading ends, so
// a list that gives no record still has one entry; name serves only the failure message.
struct LayoutCase {
  const char* name;
  std::string input;
  std::vector<std::string> results;
};

// Checks each case in two ways: against its expected results, and then by comparing the
// conversion's paths on a padded copy of the list.
void check_layout(InputFormat format, const std::vector<LayoutCase>& cases) {
  for (const LayoutCase& c : cases) {
    // Tiny blocks move the buffer under every line; the result must not change.
    for (std::size_t block_size : {1, 5, 1 << 16}) {
      EXPECT_EQ(read_all(format, c.input, block_size), c.results)
          << "layout " << static_cast<char>(format) << ": " << c.name << ", blocks of "
          << block_size;
    }
    // The conversion converts the same lines alike by every path, the fast ones included: empty
    // lines after the case's put enough bytes behind its lines for those to take them.
    const std::string list = c.input + std::string(300, '\n');
    // The padded list is not held against c.results, because the added line feeds can change the
    // outcome. In layout D, "AREA""Desc" without LF is a format error, but with LF behind it
    // becomes a record with an empty description.
    EXPECT_EQ(quillon_test::differences_between_ways(format, list), "")
        << "layout " << static_cast<char>(format) << ": " << c.name;
  }
}

TEST(SelectFormat, WholeArgumentOneLetterEitherCase) {
  EXPECT_EQ(quillon::select_format("A"), InputFormat::A);
  EXPECT_EQ(quillon::select_format("c"), InputFormat::C);
  EXPECT_EQ(quillon::select_format("f"), InputFormat::F);
  // These sit just outside the accepted set: "G" and "g" follow the last layout, "@" is the byte
  // before 'A', and 0xC1 is 'A' with the top bit set, which a comparison that drops that bit would
  // take. The two with a space show that nothing is trimmed.
  for (const char* other : {"", "G", "g", "AB", "a ", " a", "\xC1", "@"}) {
    EXPECT_EQ(quillon::select_format(other), InputFormat::None) << "[" << other << "]";
  }
}

TEST(RecordReader, LinesNoLayoutTakes) {
  // Short lines, white space and one-byte first words are passed over in every layout but B,
  // and still counted.
  const std::string passed_over = "ab\n   \n\t\t\t\t\n- xyz\n* \n\r\n";
  for (InputFormat format : {InputFormat::A, InputFormat::C, InputFormat::D, InputFormat::E}) {
    check_layout(format, {{"nothing", "", {"end"}},
                          {"only lines passed over", passed_over, {"end"}},
                          {"error after lines passed over", passed_over + "BAD\n", {"error 7"}}});
  }
  // Layout F has no format error: the same line is a record there.
  check_layout(
      InputFormat::F,
      {{"nothing", "", {"end"}},
       {"only lines passed over", passed_over, {"end"}},
       {"record after lines passed over", passed_over + "BAD\n", {"|Not available", "end"}}});
}

TEST(RecordReader, LayoutA) {
  check_layout(
      InputFormat::A,
      {
          {"dotted tag and separator",
           "AREA.ONE ...... First area of all\n",
           {"AREA.ONE|First area of all", "end"}},
          {"CR LF and a last line without LF",
           "TAG1 .. One\r\nTAG2 .. Two",
           {"TAG1|One", "TAG2|Two", "end"}},
          {"trailing spaces trimmed", "TAG .. desc  \n", {"TAG|desc", "end"}},
          {"tab before the description", "TAG\tword1 word2\n", {"TAG\tword1|word2", "end"}},
          {"no space at all", "OK .. fine\nTAG\tword\n", {"OK|fine", "error 2"}},
          {"leading space", " LONGWORD desc\n", {"error 1"}},
          {"one-byte description", "TAG . x\n", {"TAG|", "end"}},
          {"tag and spaces only", "TAG    \n", {"error 1"}},
          {"a one-byte tag is passed over", "T .. desc\n", {"end"}},
          {"quotes kept", "TAG .. The \"best\" one\n", {"TAG|The \"best\" one", "end"}},
          {"0x1A ends the list",
           "T1 .. one\nT2 .. two\x1A"
           "BAD\n",
           {"T1|one", "T2|two", "end"}},
          {"long line in pieces",
           "TAG .. " + std::string(993, 'd') + "\nBAD\n",
           {"TAG|" + std::string(991, 'd'), "error 3"}},
          {"error after records",
           "T1 .. one\nT2 .. two\n\nBAD\nT3 .. three\n",
           {"T1|one", "T2|two", "error 4"}},
      });
}

// Unlike layout A, a tag followed by spaces alone is a record here, with an empty description, and
// not a format error.
TEST(RecordReader, LayoutC) {
  // Quotes are ordinary bytes in this layout and stay in the description. A space is still
  // required: "TAG\tword" has none and is an error, as in layout A.
  check_layout(
      InputFormat::C,
      {
          {"quoted description keeps its quotes",
           "AREA         \"Desc here\"\n",
           {"AREA|\"Desc here\"", "end"}},
          {"tag and spaces only", "TAG    \n", {"TAG|", "end"}},
          {"tab before the description", "TAG\tword1 word2\n", {"TAG\tword1|word2", "end"}},
          {"no space at all", "TAG\tword\n", {"error 1"}},
          {"leading space", " LONGWORD \"x\"\n", {"error 1"}},
      });
}

// Spaces before the opening quote are skipped but a tab there is an error. White space right after
// that quote is a third outcome: the line gives neither a record nor an error.
TEST(RecordReader, LayoutD) {
  // The results are those of cutting the line at runs of quotes: tag, separator, description. In
  // "AREA""Desc" the two middle quotes are one run, so Desc takes the separator's place and the LF
  // is left as the description, which is trimmed to nothing. Without the LF no third part remains,
  // hence error 1. What stands between the quoted parts is not checked, so a semicolon or spaces
  // do as well as a comma.
  check_layout(
      InputFormat::D,
      {
          {"plain", "\"AREA\",\"Description\"\n", {"AREA|Description", "end"}},
          {"indented by spaces", "   \"AREA\",\"Desc\"\n", {"AREA|Desc", "end"}},
          {"indented by a tab", "\t\"AREA\",\"Desc\"\n", {"error 1"}},
          {"no opening quote", "AREA,\"Desc\"\n", {"error 1"}},
          {"empty tag", "\"\",\"Desc\"\n", {"error 1"}},
          {"white space after the opening quote: passed over", "\" AREA\",\"Desc\"\n", {"end"}},
          {"spaces inside the quotes trimmed", "\"AREA  \",\"  Desc  \"\n", {"AREA|Desc", "end"}},
          {"one-byte tag", "\"A\",\"Desc\"\n", {"|Desc", "end"}},
          {"one-byte description", "\"AREA\",\"x\"\n", {"AREA|", "end"}},
          {"other separators", "\"T1\" ; \"One\"\n\"T2\"  \"Two\"\n", {"T1|One", "T2|Two", "end"}},
          {"nothing between the quoted parts", "\"AREA\"\"Desc\"\n", {"AREA|", "end"}},
          {"empty quoted description", "\"AREA\",\"\"\n", {"AREA|", "end"}},
          {"shifted on a last line without LF", "\"AREA\"\"Desc\"", {"error 1"}},
          {"missing closing quote stays on its line",
           "\"T1\",\"One\n\"T2\",\"Two\"\n",
           {"T1|One", "T2|Two", "end"}},
          {"missing closing quote, CR LF", "\"T1\",\"One\r\n", {"T1|One", "end"}},
          {"tag without closing quote", "\"AREA\n", {"error 1"}},
      });
}

// Only the tag is quoted here. The description runs to the end of the line, so quotes inside it
// are kept.
TEST(RecordReader, LayoutE) {
  // The separator takes in commas, spaces, tabs and quotes in a row. That is why "Quoted desc"
  // loses its opening quote, which the separator swallows, yet keeps the closing one.
  check_layout(
      InputFormat::E,
      {
          {"plain", "\"AREA\",Description here\n", {"AREA|Description here", "end"}},
          {"quoted description loses its opening quote",
           "\"AREA\", \"Quoted desc\"\n",
           {"AREA|Quoted desc\"", "end"}},
          {"tabs in the separator", "\"AREA\"\t\tDesc\n", {"AREA|Desc", "end"}},
          {"quotes inside the description",
           "\"AREA\",The \"best\" one\n",
           {"AREA|The \"best\" one", "end"}},
          {"indented by spaces", "  \"AREA\",Desc\n", {"AREA|Desc", "end"}},
          {"indented by a tab", "\t\"AREA\",Desc\n", {"error 1"}},
          {"nothing after the tag", "\"AREA\"\n", {"error 1"}},
          {"empty tag", "\"\",Desc\n", {"error 1"}},
          {"one-byte fields", "\"A\",Desc\n\"AREA\",x\n", {"|Desc", "AREA|", "end"}},
          {"white space after the opening quote: passed over", "\"\tAREA\",Desc\n", {"end"}},
      });
}

// Something must stand before the tag: white space or asterisks. A line that starts with its text
// still gives a record, with an empty tag and "Not available", so headings and rules come out as
// records too.
TEST(RecordReader, LayoutF) {
  // "* AREA" is passed over because its first word is one byte long, while "**" is long enough for
  // the line to be read. Dots end the tag only after white space, so "AREA.....Desc" is all tag. A
  // description that is absent becomes "Not available", but one of a single byte becomes empty.
  check_layout(
      InputFormat::F,
      {
          {"indented", "  AREA ..... Desc\n", {"AREA|Desc", "end"}},
          {"tabs", "\tAREA\t..\tDesc with words  \n", {"AREA|Desc with words", "end"}},
          {"asterisk before the tag", "*AREA ... Desc\n", {"AREA|Desc", "end"}},
          {"two asterisks and a space", "** AREA ... Desc\n", {"AREA|Desc", "end"}},
          {"one asterisk and a space is passed over", "* AREA ... Desc\n", {"end"}},
          {"tag at the line start", "AREA ... Desc\n", {"|Not available", "end"}},
          {"headings and rules",
           "Echo list\n----------\n",
           {"|Not available", "|Not available", "end"}},
          {"asterisks alone", "*****\n", {"|Not available", "end"}},
          {"marker and tag only", "  AREA\n", {"AREA|Not available", "end"}},
          {"dots and nothing after", "  AREA ....\n", {"AREA|Not available", "end"}},
          {"dots right after the tag", "  AREA.....Desc\n", {"AREA.....Desc|Not available", "end"}},
          {"one-byte tag", "*A ... Desc\n", {"|Desc", "end"}},
          {"one-byte description", "  AREA .. x\n", {"AREA|", "end"}},
          {"last line without LF", "  AREA .. Desc", {"AREA|Desc", "end"}},
      });
}

TEST(RecordReader, LayoutB) {
  // After a description, further lines led by a space are skipped up to the next tag line. "AB" is
  // too short for a tag line, so its description is skipped in the same way. The list with a zero
  // byte is built with its length, 12, as it would otherwise stop at that byte. 997 T's and the LF
  // make 998 bytes and fit one piece; 1200 T's are cut, and the rest, not led by a space, is error
  // 2.
  check_layout(InputFormat::B,
               {
                   {"two entries",
                    "ONE\n First one\nTWO\n Second\n",
                    {"ONE|First one", "TWO|Second", "end"}},
                   {"CR LF", "AREA\r\n Desc\r\n", {"AREA|Desc", "end"}},
                   {"followed by an empty line", "AREA\n\n", {"error 2"}},
                   {"followed by a tab-indented line", "AREA\n\tDesc\n", {"error 2"}},
                   {"followed by the end", "ONE\n First\nAREA\n", {"ONE|First", "error 4"}},
                   {"followed by a zero byte", std::string("AREA\n\0 Desc\n", 12), {"error 2"}},
                   {"several words", "AREA extra words\n Desc\n", {"AREA|Desc", "end"}},
                   {"tab-indented tag line", "\tAREA\n Desc\n", {"AREA|Desc", "end"}},
                   {"one-byte tag is not trimmed", "A bc\n Desc\n", {"A|Desc", "end"}},
                   {"description runs on",
                    "AREA\n Desc one\n continued\nNEXT\n Two\n",
                    {"AREA|Desc one", "NEXT|Two", "end"}},
                   {"two-byte tag alone", "AB\n Desc\nNEXT\n Two\n", {"NEXT|Two", "end"}},
                   {"tag line led by CR", "\rAREA\n Desc\n", {"end"}},
                   {"one-byte description", "AREA\n x\n", {"AREA|", "end"}},
                   {"spaces-only description", "AREA\n    \n", {"AREA|", "end"}},
                   {"white-space tag line",
                    "ONE\n First\n\t\t\t\n Desc\n\v\f\v\nNEXT\n Two\n",
                    {"ONE|First", "NEXT|Two", "end"}},
                   {"physical line numbers",
                    "ONE\n First\nTWO\n Second\nTHREE\nbad\n",
                    {"ONE|First", "TWO|Second", "error 6"}},
                   {"longest tag",
                    std::string(997, 'T') + "\n Desc\n",
                    {std::string(997, 'T') + "|Desc", "end"}},
                   {"tag line in pieces", std::string(1200, 'T') + "\n Desc\n", {"error 2"}},
               });
}

}  // namespace
