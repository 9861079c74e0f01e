#include "fast/fast_way.h"

#include <gtest/gtest.h>

#if QUILLON_FAST_WAY_AVX512
#include <cpuid.h>
#endif

#include <algorithm>
#include <cstdint>
#include <ostream>
#include <random>
#include <string>
#include <vector>

#include "support/classify_window.h"
#include "support/memory_io.h"

namespace quillon {

// The way's name where a test shows its parameter.
void PrintTo(Way way, std::ostream* out) {
  *out << quillon_test::way_name(way);
}

}  // namespace quillon

namespace {

using quillon::InputFormat;
using quillon::Way;

using quillon::kLayouts;

// Empty lines, passed over in every layout, that put enough bytes after the lines before them
// for the fast way to take those.
const std::string kFiller(300, '\n');

quillon::ByteClasses<> classes_by_bytes(const unsigned char* bytes) {
  quillon::ByteClasses<> classes;
  for (std::uint32_t i = 0; i < quillon::kWindowSize; ++i) {
    const std::uint64_t bit = std::uint64_t{1} << i;
    if (bytes[i] < 0x20 && bytes[i] != '\t') classes.control |= bit;
    if (bytes[i] == ' ') classes.space |= bit;
    if (bytes[i] == '\t') classes.tab |= bit;
    if (bytes[i] == '.') classes.dot |= bit;
    if (bytes[i] == '"') classes.quote |= bit;
    if (bytes[i] == ',') classes.comma |= bit;
    if (bytes[i] == '*') classes.asterisk |= bit;
  }
  return classes;
}

void expect_same_classes(const quillon::ByteClasses<>& got, const quillon::ByteClasses<>& expected,
                         const char* name, int round) {
  EXPECT_EQ(got.control, expected.control) << name << ", round " << round;
  EXPECT_EQ(got.space, expected.space) << name << ", round " << round;
  EXPECT_EQ(got.tab, expected.tab) << name << ", round " << round;
  EXPECT_EQ(got.dot, expected.dot) << name << ", round " << round;
  EXPECT_EQ(got.quote, expected.quote) << name << ", round " << round;
  EXPECT_EQ(got.comma, expected.comma) << name << ", round " << round;
  EXPECT_EQ(got.asterisk, expected.asterisk) << name << ", round " << round;
}

// Each fast way, as a test of its own: one that this build or processor lacks reports itself
// skipped.
class EachWay : public testing::TestWithParam<Way> {
 protected:
  void SetUp() override {
    if (!quillon::way_available(GetParam())) {
      GTEST_SKIP() << quillon_test::way_name(GetParam()) << ": not in this build or processor";
    }
  }
};

INSTANTIATE_TEST_SUITE_P(FastWays, EachWay,
                         testing::Values(Way::Sse2, Way::Avx2, Way::Avx512, Way::Neon),
                         [](const testing::TestParamInfo<Way>& info) {
                           return std::string(quillon_test::way_name(info.param));
                         });

TEST_P(EachWay, ClassifiesAsTheBytesSay) {
  // Every byte value at every position of the window, among bytes of every class.
  unsigned char window[quillon::kWindowSize];
  const unsigned char mix[] = {' ',  '.',  '"',  ',',  '*',  '\n', '\r', '\t', 0,
                               0x1F, 0x20, 0x7F, 0x80, 0x9F, 0xA0, 0xE0, 0xFF, 'a'};
  for (int round = 0; round < 256 * 4; ++round) {
    for (std::uint32_t i = 0; i < quillon::kWindowSize; ++i) {
      window[i] = mix[(i * 7 + static_cast<std::uint32_t>(round)) % sizeof mix];
    }
    window[round % quillon::kWindowSize] = static_cast<unsigned char>(round / 4);
    const char* bytes = reinterpret_cast<const char*>(window);
    expect_same_classes(quillon_test::classify_window(GetParam(), bytes), classes_by_bytes(window),
                        quillon_test::way_name(GetParam()), round);
  }
}

// How many records and lines the fast way takes from the front of `list`, after the general way
// has read its first record (and so the first block).
struct Taken {
  std::int64_t records = 0;
  std::int64_t lines = 0;
};

Taken taken_fast(Way way, InputFormat format, const std::string& list) {
  quillon_test::MemorySource source{list};
  quillon_test::MemoryReader memory;
  quillon_test::open_memory_reader(memory, format, source);
  EXPECT_EQ(quillon::read_next_record(memory.reader), quillon::ReadResult::Record);
  const std::int64_t lines_before = memory.reader.lines.line_counter;
  quillon_test::MemorySink sink;
  quillon_test::GuardedBuffer buffer;
  quillon::OutputWriter out;
  quillon_test::open_memory_writer(out, sink, buffer);
  Taken taken;
  quillon::FastWay fast{.way = way};
  quillon::convert_lines_fast(fast, memory.reader, out, taken.records);
  taken.lines = memory.reader.lines.line_counter - lines_before;
  quillon_test::check_output_guard(sink);
  return taken;
}

TEST_P(EachWay, TakesPlainLinesAndStopsBeforeTheFirstOtherOne) {
  const std::string plain = "AREA.ONE ...... The first area\r\n";
  const std::string plain_lines = plain + plain + plain;
  struct Case {
    const char* name;
    std::string line;
    bool taken;
  };
  const Case cases[] = {
      {"a plain line", plain, true},
      {"62 bytes and LF", "TAG " + std::string(58, 'x') + "\n", true},
      {"62 bytes and CR LF", "TAG " + std::string(58, 'x') + "\r\n", true},
      {"63 bytes and LF", "TAG " + std::string(59, 'x') + "\n", true},
      {"63 bytes and CR LF", "TAG " + std::string(59, 'x') + "\r\n", true},
      {"126 bytes and LF", "TAG " + std::string(122, 'x') + "\n", true},
      {"126 bytes and CR LF", "TAG " + std::string(122, 'x') + "\r\n", true},
      {"127 bytes and LF", "TAG " + std::string(123, 'x') + "\n", true},
      {"127 bytes and CR LF", "TAG " + std::string(123, 'x') + "\r\n", true},
      {"128 bytes and CR LF", "TAG " + std::string(124, 'x') + "\r\n", true},
      {"300 bytes and CR LF", "TAG " + std::string(296, 'x') + "\r\n", true},
      {"the longest whole line, LF", "TAG " + std::string(993, 'x') + "\n", true},
      {"the longest whole line, CR LF", "TAG " + std::string(993, 'x') + "\r\n", true},
      {"a byte over, LF", "TAG " + std::string(994, 'x') + "\n", false},
      {"a byte over, CR LF", "TAG " + std::string(994, 'x') + "\r\n", false},
      {"a tab after 64 bytes", "TAG " + std::string(70, 'x') + "\t..\n", true},
      {"a tab after 200 bytes", "TAG " + std::string(200, 'x') + "\t..\n", true},
      {"a tab", "TAG\t.... area\n", true},
      {"a lone CR", "TAG .... ar\rea\n", false},
      {"a lone CR after 200 bytes", "TAG " + std::string(200, 'x') + "\r..\n", false},
      {"a zero byte", std::string("TAG .... a\0rea\n", 15), false},
      {"a zero byte after 130 bytes", "TAG " + std::string(126, 'x') + '\0' + "..\n", false},
      {"a format error", "NOSEPARATOR\n", false},
  };
  for (const Case& c : cases) {
    const Taken taken = taken_fast(GetParam(), InputFormat::A,
                                   plain + plain_lines + c.line + plain_lines + kFiller);
    EXPECT_EQ(taken.records, c.taken ? 7 : 3) << c.name;
    if (c.taken) {
      // Then the empty lines after it too, but for those in the last bytes it reads ahead.
      EXPECT_GE(taken.lines, 7 + static_cast<std::int64_t>(kFiller.size()) - 256) << c.name;
    } else {
      EXPECT_EQ(taken.lines, 3) << c.name;
    }
  }
}

TEST(FastWay, TheGeneralWayTakesNoLineThisWay) {
  const std::string plain = "AREA.ONE ...... The first area\r\n";
  EXPECT_EQ(taken_fast(Way::General, InputFormat::A, plain + plain + plain + kFiller).lines, 0);
}

// A plain entry in each layout, converted the fast way.
std::string plain_entry(InputFormat format) {
  switch (format) {
    case InputFormat::A:
      return "AREA.ONE ...... The first area\r\n";
    case InputFormat::B:
      return "AREA.ONE\r\n The first area\r\n";
    case InputFormat::C:
      return "AREA.ONE      \"The first area\"\n";
    case InputFormat::D:
      return "\"AREA.ONE\",\"The first area\"\r\n";
    case InputFormat::E:
      return "\"AREA.ONE\",The first area\n";
    default:
      // A first word of one byte ("*") would make a line F passes over.
      return "** AREA.ONE ..... The first area\r\n";
  }
}

// Every layout's plain lines go the fast way: all but those in the last bytes it reads ahead. A
// fast way that refuses every line converts just the same, only slower, so only this count shows
// it.
TEST_P(EachWay, TakesThePlainLinesOfEveryLayout) {
  for (InputFormat format : kLayouts) {
    const std::string entry = plain_entry(format);
    std::string list;
    for (int i = 0; i < 200; ++i) list += entry;
    const Taken taken = taken_fast(GetParam(), format, list + kFiller);
    // The first entry goes the general way; of the rest, those in the last 256 bytes may too.
    EXPECT_GE(taken.records, 199 - 256 / static_cast<std::int64_t>(entry.size()) - 1)
        << static_cast<char>(format);
    EXPECT_GE(taken.lines, taken.records * (format == InputFormat::B ? 2 : 1));
  }
}

// What each way converts of a list in a run's loop: the lines at the front the fast way takes,
// then one record the general way, until the end.
struct Shares {
  std::string output;
  std::int64_t fast_records = 0;     // the records the fast way wrote
  std::int64_t general_records = 0;  // those the general way wrote
  std::int64_t tries = 0;            // the times the fast way was tried, not waiting
  quillon::FastWay fast;
};

Shares convert_in_shares(InputFormat format, const std::string& list) {
  quillon_test::MemorySource source{list};
  quillon_test::MemoryReader memory;
  quillon_test::open_memory_reader(memory, format, source);
  quillon_test::MemorySink sink;
  quillon_test::GuardedBuffer buffer;
  quillon::OutputWriter out;
  quillon_test::open_memory_writer(out, sink, buffer);
  Shares shares;
  shares.fast.way = quillon::fastest_way();
  for (;;) {
    if (shares.fast.wait == 0) ++shares.tries;
    quillon::convert_lines_fast(shares.fast, memory.reader, out, shares.fast_records);
    if (quillon::read_next_record(memory.reader) != quillon::ReadResult::Record) break;
    ++shares.general_records;
    EXPECT_TRUE(quillon::write_record(out, memory.reader.record));
  }
  EXPECT_TRUE(quillon::flush_output(out));
  quillon_test::check_output_guard(sink);
  shares.output = sink.bytes;
  // The run itself converts it to the same bytes.
  std::string run_output;
  quillon_test::convert_in_memory(format, list, run_output);
  EXPECT_EQ(shares.output, run_output);
  return shares;
}

// A run takes the fast way wherever this build and processor have one: on a plain list it
// converts all but the first few lines and those in the last bytes it reads ahead.
TEST(FastWay, ARunTakesTheFastWayWhereThereIsOne) {
  if (quillon_test::available_ways().size() < 2) {
    GTEST_SKIP() << "this build or processor has no fast way";
  }
  for (InputFormat format : kLayouts) {
    std::string list;
    for (int i = 0; i < 2000; ++i) list += plain_entry(format);
    const Shares shares = convert_in_shares(format, list);
    EXPECT_LE(shares.general_records, 20) << static_cast<char>(format);
    EXPECT_EQ(shares.fast_records + shares.general_records, 2000) << static_cast<char>(format);
  }
}

// A tab is an ordinary byte of a line: once a list shows one, the fast way classifies tabs and
// goes on taking its lines, wherever the tab stands in each layout.
TEST(FastWay, TakesTheLinesOfAListWithTabs) {
  if (quillon::fastest_way() == Way::General) {
    GTEST_SKIP() << "this build or processor has no fast way";
  }
  const struct {
    InputFormat format;
    std::string entry;
    int lines;
  } layouts[] = {
      {InputFormat::A, "AREA.ONE\t..... The first area\r\n", 1},
      {InputFormat::B, "AREA.ONE\r\n The\tfirst area\r\n", 2},
      {InputFormat::C, "AREA.ONE\t  \"The first area\"\n", 1},
      {InputFormat::D, "\"AREA.ONE\",\"The\tfirst area\"\r\n", 1},
      {InputFormat::E, "\"AREA.ONE\",\tThe first area\n", 1},
      {InputFormat::F, "**\tAREA.ONE\t..... The first area\r\n", 1},
  };
  for (const auto& layout : layouts) {
    // The twin with spaces first, so that the first tab comes when the fast way is under way.
    std::string twin = layout.entry;
    std::replace(twin.begin(), twin.end(), '\t', ' ');
    std::string list;
    for (int i = 0; i < 100; ++i) list += twin;
    for (int i = 0; i < 300; ++i) list += layout.entry;
    const Shares shares = convert_in_shares(layout.format, list);
    EXPECT_EQ(quillon_test::differences_between_ways(layout.format, list), "");
    EXPECT_TRUE(shares.fast.tabs) << static_cast<char>(layout.format);
    // All but the first record and those in the last bytes it reads ahead.
    EXPECT_LE(shares.general_records, 2 + 128 / 12) << static_cast<char>(layout.format);
    EXPECT_EQ(shares.fast_records + shares.general_records, 400)
        << static_cast<char>(layout.format);
  }
}

// Lines the fast way does not take (here a lone CR in each) are left to the general way without
// trying the fast way on every one; plain lines after them go the fast way again.
TEST(FastWay, ARunOfLinesItRefusesIsNotTriedLineByLine) {
  if (quillon::fastest_way() == Way::General) {
    GTEST_SKIP() << "this build or processor has no fast way";
  }
  std::string list;
  for (int i = 0; i < 1000; ++i) list += "AREA.ONE ...... The\rfirst area\r\n";
  for (int i = 0; i < 1000; ++i) list += plain_entry(InputFormat::A);
  const Shares shares = convert_in_shares(InputFormat::A, list);
  EXPECT_LT(shares.tries, 40);
  EXPECT_GE(shares.fast_records, 900);
  EXPECT_EQ(quillon_test::differences_between_ways(InputFormat::A, list), "");
}

// A line the fast way refuses after taking others costs no wait: among plain lines with one it
// does not take every ten, the fast way goes on taking the plain ones.
TEST(FastWay, ARefusalAfterLinesTakenCostsNoWait) {
  if (quillon::fastest_way() == Way::General) {
    GTEST_SKIP() << "this build or processor has no fast way";
  }
  std::string list;
  for (int i = 0; i < 3000; ++i) {
    list += i % 10 == 5 ? "AREA.ONE ...... The\rfirst area\r\n" : plain_entry(InputFormat::A);
  }
  const Shares shares = convert_in_shares(InputFormat::A, list);
  EXPECT_GE(shares.fast_records, 3000 * 9 / 10 - 100);
  EXPECT_EQ(shares.fast_records + shares.general_records, 3000);
}

#if QUILLON_FAST_WAY_AVX512
// Whether the processor has AVX-512F and BW, AVX2, BMI1 and BMI2, and the system has enabled the
// state of the mask registers and of the 32 registers of 512 bits, read off the processor's own
// answers (CPUID and XCR0) rather than the compilers'.
bool processor_and_system_have_avx512() {
  unsigned eax = 0, ebx = 0, ecx = 0, edx = 0;
  if (__get_cpuid(1, &eax, &ebx, &ecx, &edx) == 0 || (ecx & bit_OSXSAVE) == 0) return false;
  unsigned xcr0 = 0, xcr0_high = 0;
  __asm__("xgetbv" : "=a"(xcr0), "=d"(xcr0_high) : "c"(0));
  constexpr unsigned kSseYmmMaskZmm = 0xE6;  // SSE, the upper halves of ymm, k0-k7, zmm
  if ((xcr0 & kSseYmmMaskZmm) != kSseYmmMaskZmm) return false;
  if (__get_cpuid_count(7, 0, &eax, &ebx, &ecx, &edx) == 0) return false;
  const unsigned wanted = bit_AVX512F | bit_AVX512BW | bit_AVX2 | bit_BMI | bit_BMI2;
  return (ebx & wanted) == wanted;
}
#endif

// A run takes the fastest way the build and the processor have, as the processor itself answers
// (asked here apart from the program): AVX-512, where the build chooses it, needs AVX-512F and
// BW, AVX2, BMI1 and BMI2 and the system's saving of the AVX-512 registers; AVX2 needs AVX2,
// BMI1 and BMI2.
TEST(FastWay, TheWayChosenFollowsTheProcessor) {
  Way expected = Way::General;
#if QUILLON_FAST_WAY_NEON
  expected = Way::Neon;
#elif QUILLON_FAST_WAY_SSE2
  expected = Way::Sse2;
#if QUILLON_FAST_WAY_AVX2
  __builtin_cpu_init();
  if (__builtin_cpu_supports("avx2") && __builtin_cpu_supports("bmi") &&
      __builtin_cpu_supports("bmi2")) {
    expected = Way::Avx2;
  }
#endif
#if QUILLON_FAST_WAY_AVX512
  // Taken for the tests wherever the processor has it; chosen only where the build asks.
  EXPECT_EQ(quillon::way_available(Way::Avx512), processor_and_system_have_avx512());
  if (QUILLON_CHOOSE_AVX512 && processor_and_system_have_avx512()) expected = Way::Avx512;
#endif
#endif
  EXPECT_EQ(quillon::fastest_way(), expected);
  EXPECT_TRUE(quillon::way_available(quillon::fastest_way()));
}

std::string entry_of(InputFormat format, std::size_t tag_size, std::size_t description_size);

TEST(FastWay, EveryWayConvertsEveryLineAlike) {
  if (quillon_test::available_ways().size() < 2) {
    GTEST_SKIP() << "this build or processor has no fast way to compare";
  }
  const std::string lines[] = {
      "AREA.ONE ...... The first area\r\n",
      "TAG\r\n Description of it\r\n",
      "TAG      \"Quoted\"\n",
      "\"TAG\",\"Quoted\"\r\n",
      "\"TAG\",Plain\n",
      "\"TAG\" , ,\"Plain\n",
      "* TAG ..... Marked\r\n",
      "TAG " + std::string(58, 'x') + "\r\n",
      "TAG " + std::string(57, 'x') + " \r\n",
      "TAG " + std::string(59, 'x') + "\r\n",
      "TAG " + std::string(60, 'x') + "\n",
      "TAG " + std::string(121, 'x') + " \r\n",
      "TAG " + std::string(122, 'x') + "\n",
      "TAG " + std::string(123, 'x') + "\r\n",
      "TAG " + std::string(124, 'x') + "\n",
      "TAG " + std::string(60, ' ') + std::string(60, 'x') + "  \r\n",
      "\"" + std::string(70, 'T') + "\",\"" + std::string(40, 'D') + "\"\r\n",
      "* " + std::string(61, 'T') + " .. " + std::string(40, 'D') + "\r\n",
      "TAG " + std::string(70, 'x') + "\t..\n",
      std::string(61, 'T') + " \n",
      std::string(62, 'T') + "\n",
      "\"" + std::string(58, 'T') + "\",\"\r\n",
      "  \"  TAG  \"  ,  \"  DESC  \"  \r\n",
      "\"TAG\"\"\",\"\"\"DESC\"\"\"\n",
      "\"TAG\" ,, \t\"DESC\n",
      "\"TAG\n",
      "\"\"\n",
      // Layouts D and E take their common lines straight from the quote mask: lines at its edges.
      "\"T\",\"D\"\n",
      "\"T\",\"\"\r\n",
      "\"\",\"D\"\n",
      "\"\"TAG\",\"D\"\n",
      "\"TAG\";\"DESC\"\r\n",
      "\"TAG\"\"DESC\"\r\n",
      "\"TAG\",\"DESC\" \r\n",
      "\"TAG\",\"DESC\"x\n",
      "x\"TAG\",\"DESC\"\n",
      "\" TAG\",\"DESC\"\n",
      "\"\tTAG\",\"DESC\"\n",
      "\"TAG \",\" DESC \"\r\n",
      "\"T\",\"D\"\"\n",
      "\"TAG\",\"DESC\r\n",
      "\"T\",\r\n",
      "\"T\"x\n",
      "\"TAG\", \t,\"\r\n",
      "\"TAG\",D\"E\"S\"C\n",
      "   \r\n",
      "T x\r\n",
      "TAG .\r\n",
      "TAG ....\r\n",
      "TAG .... x\r\n",
      "TAG .... xy  \r\n",
      "** \r\n",
      "***\r\n",
      "*  TAG\r\n",
      "*\t TAG . DESC\r\n",
      " NOT A TAG\r\n",
      " indented description\r\n",
      "TAG\tTAB\r\n",
      "TAG \x0b\x0c .. vt ff\r\n",
      "TAG\rCR .. x\r\r\n",
      "TAG \x80\x9f\xa0\xe0\xff .. \xc3\xa9t\xc3\xa9\r\n",
      std::string("TAG .. \0zero\r\n", 14),
      // A long line whose CR LF the fast way folds, then a line it leaves (a lone CR): the
      // general way must read the first as it was.
      std::string(70, 'T') + "\r\n The\rdescription\r\n",
      "\r\n",
      "ab\n",
      // Layouts A, C and F cut the lines of a list of short lines a window at a time: lines at
      // the edges of that cut.
      "TAGONLY\r\n",
      "TAG DESC\n",
      "TAG. .DESC\n",
      "TAG  x y \r\n",
      "TAG .. .x\n",
      "TAG \"D\"\n",
      "TAG  \n",
      "   TAG DESC\r\n",
      "  * TAG DESC\r\n",
      "*TAG DESC\n",
      "**TAG.DESC\n",
      " T DESC\n",
      "** T DESC\n",
      "TAG\",\"DESC\"\n",
      "TAG\",DESC\n",
      "\"TAG\",\" DESC\"\n",
      "\"TAG\", \n",
      "** TG\r\n",
      // The cut checks every line of a window at once: lines that break only one of its rules.
      "TAG DE\rSC\r\n",
      "TAG DESC\x01\n",
      "TAG DESC\r\r\n",
      "* TAG DESC\x1f\r\n",
      "\"TAG\",\"DE\x02SC\"\n",
      "\"TAG\",DESC\x7f\x1e\n",
      "\"TAG\"\n",
      "\"TAG\"\r\n",
      "\"TAG\"\"\"DESC\"\n",
      "\"TAG\",DESC\"\n",
      "\"TAG\" \"DESC\"\r\n",
      "\n\r\n\n",
      "\"TAG\",\"\" xy\n",
      "\"TAG\",\"DESC \"\n",
      "\"TAG\",\"DESC\"\"\n",
      // Spaces after the description, which the trim drops.
      "TAG DESC   \n",
      "TAG D    \r\n",
      "TAG DESC" + std::string(40, ' ') + "\n",
      "TAG DESC\n   \n",
      "\"TAG\",DESC  \r\n",
      "* TAG . D \n",
      "TAG\r\n  DE SC   \r\n",
      "TAG\r\n   \r\n",
      // A description of one byte, which the trim empties.
      "\"TAG\",\"x\"\r\n",
      "\"TAG\",x\n",
      "TAG  x\r\n",
      "* TAG x\n",
      // Fields of more than 32 bytes, which take two copies, among short lines.
      "TAG " + std::string(33, 'x') + "\n",
      std::string(40, 'T') + " DESC\r\n",
      "\"TAG\",\"" + std::string(36, 'x') + "\"\n",
      "TAG\r\n " + std::string(34, 'x') + "\r\n",
      // A line of 34 bytes: a tag line whose tag takes two copies.
      std::string(33, 'T') + "\n x\n",
      // Lines longer than two windows, whose fields or spaces reach the windows between their
      // first and their last.
      "TAG DESC" + std::string(100, ' ') + "\r\n",
      "TAG " + std::string(60, 'x') + std::string(127, ' ') + "\n",
      "TAG " + std::string(150, '.') + " " + std::string(100, 'x') + "\n",
      "TAG" + std::string(100, ' ') + std::string(100, 'x') + " \r\n",
      std::string(140, 'T') + " " + std::string(100, 'x') + "\r\n",
      "\"TAG\"," + std::string(150, ' ') + "\"" + std::string(80, 'x') + "\"\r\n",
      "*" + std::string(130, ' ') + "TAG . " + std::string(80, 'x') + "\n",
      "TAG\r\n " + std::string(100, 'x') + std::string(90, ' ') + "\r\n",
      // Layout D's long lines, cut from their quotes where they are common: one of each, and
      // lines that break one of the cut's rules.
      "\"TAG\",\"" + std::string(150, 'x') + "\"\n",
      "\"TAG\"..., \"" + std::string(150, 'x') + "  \"\r\n",
      "\"TAG\"\"" + std::string(150, 'x') + "\"\n",
      "\"\"TAG\",\"" + std::string(150, 'x') + "\"\n",
      "\" TAG\",\"" + std::string(150, 'x') + "\"\n",
      "\"TAG\",\"" + std::string(150, 'x') + "\r\n",
      "\"TAG\",\"" + std::string(150, 'x') + "\" x\n",
      "\"TAG\",\"x\"" + std::string(150, 'y') + "\"\n",
      "\"TAG\",\"" + std::string(70, 'x') + "\"" + std::string(80, 'y') + "\"\n",
      "\"TAG\",\"" + std::string(140, 'x') + "\"yy\"\n",
      "\"TAG\",\"\"" + std::string(150, 'x') + "\"\n",
      // Layout B: a tag line and the line after it.
      "TAG\r\nNOT INDENTED\r\n",
      " NOTE\r\n DESC\r\n",
      " NOTE\r\n D\r\n",
      "TAG\r\n\r\n DESC\r\n",
      "TAG\r\n \r\n",
      "TAG\n x\n",
      "TAG\r\n DESC \r\n",
      "TAG\r\n DE\rSC\r\n",
      "T\r\n DESC\r\n",
      "TAG MORE  \r\n    DESC\r\n",
      "a b\n DESC\n",
      "TAG\n",
  };
  for (InputFormat format : kLayouts) {
    const std::string plain = plain_entry(format);
    const std::string short_entry = entry_of(format, 2, 3);
    std::string short_entries;
    for (int i = 0; i < 24; ++i) short_entries += short_entry;
    for (const std::string& line : lines) {
      const std::string list = plain + plain + line + plain + line + line + plain + kFiller;
      for (std::size_t block : {std::size_t{133}, std::size_t{256}, quillon::kDefaultBlockSize}) {
        EXPECT_EQ(quillon_test::differences_between_ways(format, list, block,
                                                         quillon::kLongestOutputLine),
                  "")
            << static_cast<char>(format) << ": [" << line << "], blocks of " << block;
      }
      // Among short lines, which go a window at a time, at every place in a window.
      for (std::size_t shift = 0; shift < 16; ++shift) {
        const std::string list = short_entries + entry_of(format, 2 + shift, 3) + line +
                                 short_entry + line + line + short_entries + kFiller;
        for (std::size_t block : {std::size_t{133}, quillon::kDefaultBlockSize}) {
          EXPECT_EQ(quillon_test::differences_between_ways(format, list, block,
                                                           quillon::kLongestOutputLine),
                    "")
              << static_cast<char>(format) << ": [" << line << "] among short lines, shifted by "
              << shift << ", blocks of " << block;
        }
      }
    }
  }
}

// Lists of entries with random pieces in them, which meet the edges nobody thought of. Most
// entries keep to their layout, so that a list runs on past the first few lines.
TEST(FastWay, EveryWayConvertsRandomListsAlike) {
  if (quillon_test::available_ways().size() < 2) {
    GTEST_SKIP() << "this build or processor has no fast way to compare";
  }
  const char* pieces[] = {"TAG",
                          "area",
                          " ",
                          "  ",
                          ".",
                          "...",
                          "\"",
                          ",",
                          "*",
                          "\t",
                          "\r",
                          "\xc3\xa9",
                          "xxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxx"};
  const char* ends[] = {"\r\n", "\n", "\r\n", "\n", "\r\r\n", " \n"};
  std::mt19937 random(20261220);
  auto any = [&random](const auto& choices) {
    return choices[random() % (sizeof choices / sizeof choices[0])];
  };
  // Every third round, short fields: lists of short lines go a window at a time.
  int round = 0;
  auto field = [&]() {
    std::string text = "AB";
    for (unsigned n = random() % (round % 3 == 0 ? 2 : 5); n > 0; --n) {
      text += random() % 3 ? "word" : any(pieces);
    }
    return text;
  };
  for (; round < 200; ++round) {
    for (InputFormat format : kLayouts) {
      std::string list;
      for (int i = 20 + static_cast<int>(random() % 200); i > 0; --i) {
        const std::string tag = field();
        const std::string description = field();
        switch (format) {
          case InputFormat::A:
            list += tag + " ..." + any(pieces) + description;
            break;
          case InputFormat::B:
            list += tag + any(ends) + " " + description;
            break;
          case InputFormat::C:
            list += tag + "  \"" + description + "\"";
            break;
          case InputFormat::D:
            list += "\"" + tag + "\"," + any(pieces) + "\"" + description + "\"";
            break;
          case InputFormat::E:
            list += "\"" + tag + "\"," + any(pieces) + description;
            break;
          default:
            list += any(pieces) + tag + " ." + any(pieces) + description;
            break;
        }
        list += any(ends);
      }
      list += kFiller;
      const std::size_t block = 129 + random() % 300;
      const std::size_t output = quillon::kLongestOutputLine + random() % 300;
      ASSERT_EQ(quillon_test::differences_between_ways(format, list, block, output), "")
          << static_cast<char>(format) << ", round " << round << ": [" << list << "]";
    }
  }
}

// The fast way passes over bytes the line source has not searched yet: a 0x1A or a zero byte
// among its lines still ends the input, or the line's text, where it stands.
TEST(FastWay, EndOfTextAndZeroBytesAmongFastLines) {
  const std::string entry = "AREA.ONE ...... The first area\r\n";
  const std::string record = "AREA.ONE,\"The first area\"\r\n";
  std::string before, after, converted_before, converted_after;
  // More than the line source searches ahead of a line at once.
  for (int i = 0; i < 300; ++i) before += entry, converted_before += record;
  for (int i = 0; i < 10; ++i) after += entry, converted_after += record;
  struct Case {
    const char* name;
    std::string line;
    std::string converted;  // what the line and those after it become
  };
  const Case cases[] = {
      {"0x1A", "AREA.X ... cut here\x1a ignored\r\n", "AREA.X,\"cut here\"\r\n"},
      {"0x1A first",
       "\x1a"
       "AREA.X ... ignored\r\n",
       ""},
      {"a zero byte", std::string("AREA.Z ... zero\0 lost\r\n", 23),
       "AREA.Z,\"zero\"\r\n" + converted_after},
  };
  for (Way way : quillon_test::available_ways()) {
    for (const Case& c : cases) {
      for (std::size_t block : {std::size_t{300}, std::size_t{1000}, quillon::kDefaultBlockSize}) {
        std::string output;
        const quillon::Conversion conversion = quillon_test::convert_in_memory(
            InputFormat::A, before + c.line + after, output, block, way);
        EXPECT_EQ(conversion.end, quillon::RunEnd::Converted) << c.name;
        EXPECT_EQ(output, converted_before + c.converted)
            << c.name << ", blocks of " << block << ", " << quillon_test::way_name(way);
      }
    }
  }
}

// An entry of `format` with a tag and a description of the given sizes.
std::string entry_of(InputFormat format, std::size_t tag_size, std::size_t description_size) {
  const std::string tag(tag_size, 'T');
  const std::string description = "D" + std::string(description_size - 1, 'd');
  switch (format) {
    case InputFormat::A:
      return tag + " ..... " + description + "\r\n";
    case InputFormat::B:
      return tag + "\r\n " + description + "\r\n";
    case InputFormat::C:
      return tag + "   \"" + description + "\"\n";
    case InputFormat::D:
      return "\"" + tag + "\",\"" + description + "\"\r\n";
    case InputFormat::E:
      return "\"" + tag + "\"," + description + "\n";
    default:
      return "** " + tag + " ..... " + description + "\r\n";
  }
}

// The fast way reads nothing past the text read in: wherever a read ends (in a short line, in a
// long one, between layout B's tag line and its description, a line before the end of a buffer
// that a line of nearly 998 bytes has filled to within a window of its capacity), every way
// converts alike. The test reader makes the bytes past the text unreadable
// (support/memory_io.h): a look at them changes the output, or AddressSanitizer reports it.
TEST(FastWay, ReadsNothingPastTheTextReadIn) {
  if (quillon::fastest_way() == Way::General) {
    GTEST_SKIP() << "this build or processor has no fast way";
  }
  for (InputFormat format : kLayouts) {
    std::string list;
    for (int i = 0; i < 3; ++i) {
      // Lines of one window and of more; layout B's tag lines of 127 and 191 bytes end a byte
      // before a window's end, where its description is looked at least ahead.
      list += entry_of(format, 8, 20) + entry_of(format, 8, 20) + entry_of(format, 100, 20) +
              entry_of(format, 127, 20) + entry_of(format, 8, 300) + entry_of(format, 70, 50) +
              entry_of(format, 191, 40) + entry_of(format, 8, 20);
    }
    // The longest lines each layout keeps whole, a line or two of them.
    const std::size_t longest = format == InputFormat::B ? 990 : 960;
    list += entry_of(format, 8, longest) + entry_of(format, 8, 20) + entry_of(format, 8, 20);
    // Short lines, which go a window at a time.
    std::string short_lines;
    for (std::size_t i = 0; i < 60; ++i) short_lines += entry_of(format, 2 + i % 5, 2 + i % 7);
    for (const std::string& lines : {list, short_lines}) {
      for (std::size_t block = 129; block < 129 + 320; ++block) {
        EXPECT_EQ(quillon_test::differences_between_ways(format, lines, block,
                                                         quillon::kLongestOutputLine),
                  "")
            << static_cast<char>(format) << ", blocks of " << block;
      }
    }
  }
}

// A read may end right after a CR, which ends its line only when an LF follows. Layout B's
// description line after a tag line taken at the last place a line may start has its CR there
// (as the last byte of its window), and then a byte that is no LF: the line goes on.
TEST(FastWay, TakesNoLineEndPastTheText) {
  if (quillon::fastest_way() == Way::General) {
    GTEST_SKIP() << "this build or processor has no fast way";
  }
  const std::string tag_line = std::string(62, 'T') + "\r\n";
  const std::string description_line = " " + std::string(62, 'd') + "\r";
  // The first entries go to the general way, which reads a list's first record.
  const std::string first = plain_entry(InputFormat::B) + plain_entry(InputFormat::B);
  for (std::size_t block = 200; block < 264; ++block) {
    const std::size_t padding = block - first.size() - tag_line.size() - description_line.size();
    const std::string list =
        first + std::string(padding, '\n') + tag_line + description_line + "more\r\n" + kFiller;
    EXPECT_EQ(quillon_test::differences_between_ways(InputFormat::B, list, block), "")
        << "blocks of " << block;
  }
}

// The text read in comes within a few bytes of the end of the line source's buffer only when
// the read before it ended late in a line of nearly 998 bytes, which the buffer keeps at its
// front. There a look past the text is a look past the buffer, which the test reader fences
// (support/memory_io.h). Each list puts a read's end 990 bytes into such a line, and the next
// read's end after an entry that only the general way may read there: one of a long line (of a
// long tag line and a short description line in layout B), a line that starts a window before
// the text's end, or a line of nearly two windows that starts two windows before it.
TEST(FastWay, ReadsNothingPastTheBufferWhenTheTextFillsIt) {
  if (quillon::fastest_way() == Way::General) {
    GTEST_SKIP() << "this build or processor has no fast way";
  }
  const std::size_t kept = 990;
  for (InputFormat format : kLayouts) {
    // The longest line each layout keeps whole.
    const std::string longest = entry_of(format, 8, format == InputFormat::B ? 995 : 983);
    const std::size_t last_line = longest.size() - longest.rfind('\n', longest.size() - 2) - 1;
    const std::size_t into_longest = longest.size() - last_line + kept;
    const std::size_t frame = entry_of(format, 8, 10).size() - 10;
    const std::string ends[] = {entry_of(format, 100, 37), entry_of(format, 8, 64 - frame),
                                entry_of(format, 8, 126 - frame) + "\n\n"};
    for (std::size_t block = 160; block <= 1000; block += 3) {
      for (const std::string& end : ends) {
        const std::size_t rest = longest.size() - into_longest;
        if (rest + end.size() > block) continue;  // the end does not fit in the read
        const std::size_t padding = block - rest - end.size();
        // The empty lines put the longest line where a read ends `kept` bytes into its last line.
        const std::size_t before = (into_longest / block + 1) * block - into_longest;
        const std::string list = std::string(before, '\n') + longest + std::string(padding, '\n') +
                                 end + entry_of(format, 8, 20) + kFiller;
        EXPECT_EQ(quillon_test::differences_between_ways(format, list, block,
                                                         quillon::kLongestOutputLine),
                  "")
            << static_cast<char>(format) << ", blocks of " << block;
      }
    }
  }
}

// The fast way writes nothing past the output room: records of every size, in every layout,
// fill buffers of several sizes to their last bytes, flush after flush. The test writer checks the
// bytes past the room (support/memory_io.h): a byte written there ends the tests.
TEST(FastWay, WritesNothingPastTheOutputRoom) {
  if (quillon::fastest_way() == Way::General) {
    GTEST_SKIP() << "this build or processor has no fast way";
  }
  const struct {
    const char* name;
    std::size_t tag_size, description_size;
  } shapes[] = {
      {"short", 4, 6},
      {"several a window", 2, 2},
      {"several a window, one-byte descriptions", 2, 1},
      {"classified, long tag", 45, 14},
      {"a window each", 45, 60},
      {"past a window", 70, 10},
      {"two windows", 60, 120},
      {"long", 200, 280},
      {"nearly a line each", 8, 960},
      // Layout B's record of two lines of nearly 998 bytes: more than the smallest buffers hold
      // with the room a record keeps (other layouts cut such a line in two).
      {"two lines of nearly 998 bytes", 990, 985},
  };
  const std::size_t capacities[] = {quillon::kLongestOutputLine, quillon::kLongestOutputLine + 1,
                                    quillon::kLongestOutputLine + 97, 4096 + 13, 65536 - 7};
  for (InputFormat format : kLayouts) {
    for (const auto& shape : shapes) {
      std::string list;
      // Sizes that wander a little, so that records end at every distance from the room's end.
      for (std::size_t i = 0; list.size() < 40000; ++i) {
        list += entry_of(format, shape.tag_size + i % 7, shape.description_size + i % 11);
        // Layout F's tag alone, to which the program adds a description of its own.
        if (format == InputFormat::F) list += std::string(shape.tag_size + 60 + i % 15, 'F') + "\n";
      }
      for (const std::size_t capacity : capacities) {
        EXPECT_EQ(quillon_test::differences_between_ways(format, list, quillon::kDefaultBlockSize,
                                                         capacity),
                  "")
            << static_cast<char>(format) << ", " << shape.name << ", a buffer of " << capacity;
      }
    }
  }
}

}  // namespace
