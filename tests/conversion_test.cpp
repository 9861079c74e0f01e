#include "driver/conversion.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include "support/encodings.h"
#include "support/memory_io.h"
#include "support/read_records.h"

namespace {

using quillon::Conversion;
using quillon::InputFormat;
using quillon::RunEnd;
using quillon_test::MemorySink;
using quillon_test::MemorySource;

using quillon::kLayouts;

// A list that is valid in no layout in particular but exercises all of them: entries in every
// layout, CR LF and lone CRs, zero bytes, lines of and around 998 bytes, blank and short lines.
// Deterministic, so a failure can be reproduced.
std::string mixed_list(std::size_t lines) {
  std::uint32_t state = 12345;
  auto next = [&state] { return state = state * 1103515245u + 12345u, (state >> 16) & 0x7fff; };
  const char* forms[] = {
      "AREA.%u ...... Area number %u\r\n",
      "TAG%u\r\n Description %u\r\n",
      "TAG%u      \"Quoted %u\"\n",
      "\"TAG%u\",\"Quoted %u\"\r\n",
      "\"TAG%u\",Plain %u\n",
      "* TAG%u ..... Marked %u\r\n",
      "  TAG%u\t..\tIndented %u\n",
      "\r\n",
      "-- heading %u %u --\r\n",
      "ab\r\n",
  };
  std::string list;
  char line[128];
  for (std::size_t i = 0; i < lines; ++i) {
    const unsigned pick = next() % 14;
    if (pick < 10) {
      std::snprintf(line, sizeof line, forms[pick], next(), next());
      list += line;
    } else if (pick == 10) {
      list.append(990 + next() % 20, 'L').append(next() % 2 ? "\r\n" : "\n");
    } else if (pick == 11) {
      list += std::string("ZERO\0 BYTE ... here\r\n", 21);
    } else if (pick == 12) {
      list += "LONE\rCR ... x\r\r\n";
    } else {
      list.append("T").append(std::to_string(i)).append(" .. ");  // no LF: runs into the next
    }
  }
  return list;
}

// Every result of the reader over `list`, going on past format errors, so that the whole list is
// read in every layout: records as "tag|description", errors as their line numbers.
std::string read_past_errors(InputFormat format, std::string_view list, std::size_t block_size) {
  std::string results;
  for (const std::string& result :
       quillon_test::read_records(format, list, block_size, true).results) {
    results += result + "\n";
  }
  return results;
}

// The reader reads the same records, whatever the size of the blocks the list comes in.
TEST(Conversion, BlockSizesNeverChangeTheRecords) {
  const std::string list = mixed_list(3000);
  for (InputFormat format : kLayouts) {
    const std::string expected = read_past_errors(format, list, quillon::kDefaultBlockSize);
    for (std::size_t block : {1, 2, 3, 997, 998, 999, 4096}) {
      ASSERT_EQ(read_past_errors(format, list, block), expected)
          << static_cast<char>(format) << ", blocks of " << block;
    }
  }
}

// Saved as UTF-16 either way round, with code units and line ends split across every kind of
// block boundary, the list reads the same.
TEST(Conversion, BlockSizesNeverChangeTheRecordsOfUtf16) {
  const std::string short_list = mixed_list(400);
  for (bool big_endian : {false, true}) {
    const std::string twin = quillon_test::utf8_to_utf16(short_list, big_endian);
    for (InputFormat format : kLayouts) {
      const std::string expected = read_past_errors(format, short_list, quillon::kDefaultBlockSize);
      for (std::size_t block : {std::size_t{1}, std::size_t{2}, std::size_t{3}, std::size_t{5},
                                std::size_t{997}, std::size_t{4096}, quillon::kDefaultBlockSize}) {
        ASSERT_EQ(read_past_errors(format, twin, block), expected)
            << static_cast<char>(format) << ", UTF-16" << (big_endian ? "BE" : "LE")
            << ", blocks of " << block;
      }
    }
  }
}

// Layout F never stops early, so its whole output goes through every block size and every way,
// and through sinks that take a few bytes a call and are interrupted.
TEST(Conversion, BlockSizesAndShortWritesNeverChangeTheOutput) {
  const std::string list = mixed_list(3000);
  std::string expected;
  const Conversion reference = quillon_test::convert_in_memory(
      InputFormat::F, list, expected, quillon::kDefaultBlockSize, quillon::Way::General);
  EXPECT_EQ(reference.end, RunEnd::Converted);
  for (quillon::Way way : quillon_test::available_ways()) {
    for (std::size_t block : {1, 3, 200, 999, 4096}) {
      for (std::size_t most : {1, 3, 4096}) {
        MemorySource source{list};
        MemorySink sink{.most_per_write = most, .interrupt = most == 3};
        const Conversion got = quillon_test::convert_in_memory(InputFormat::F, source, sink, block,
                                                               quillon::kLongestOutputLine, way);
        ASSERT_EQ(sink.bytes, expected) << "blocks of " << block << ", writes of " << most << ", "
                                        << quillon_test::way_name(way);
        ASSERT_EQ(got.records_written, reference.records_written);
        ASSERT_EQ(got.line_counter, reference.line_counter);
      }
    }
  }
}

// Every other layout stops at its first format error: up to there, every way and block size
// converts as the general way does with whole blocks.
TEST(Conversion, BlockSizesNeverChangeWhereALayoutStops) {
  const std::string list = mixed_list(3000);
  for (InputFormat format : kLayouts) {
    for (std::size_t block : {129, 200, 999, 4096}) {
      ASSERT_EQ(
          quillon_test::differences_between_ways(format, list, block, quillon::kLongestOutputLine),
          "")
          << static_cast<char>(format) << ", blocks of " << block;
    }
  }
}

TEST(Conversion, ReportsCountOrErrorLine) {
  std::string output;
  Conversion got =
      quillon_test::convert_in_memory(InputFormat::A, "T1 .. One\nT2 .. Two\n", output);
  EXPECT_EQ(got.end, RunEnd::Converted);
  EXPECT_EQ(got.records_written, 2);
  EXPECT_EQ(output, "T1,\"One\"\r\nT2,\"Two\"\r\n");

  output.clear();
  got = quillon_test::convert_in_memory(InputFormat::A, "T1 .. One\nT2 .. Two\nBAD\n", output);
  EXPECT_EQ(got.end, RunEnd::FormatError);
  EXPECT_EQ(got.line_counter, 3);
  EXPECT_EQ(output, "T1,\"One\"\r\nT2,\"Two\"\r\n");  // what came before the error stays
}

// Whatever else ends the run, a failed write wins: the answer must not depend on whether the
// output buffer filled before the other end was met.
TEST(Conversion, AFailedWriteWinsOverEveryOtherEnd) {
  const std::string two = "T1 .. One\nT2 .. Two\n";
  const struct {
    const char* name;
    std::string list;
    std::size_t fail_at;  // the reads fail once this many bytes are handed out
  } cases[] = {
      {"end of input", two, quillon_test::kUnlimited},
      {"format error", two + "BAD\n", quillon_test::kUnlimited},
      {"read error", two + "T3 .. Three\n", two.size()},
  };
  // Enough records to fill the small buffer before the end, and few enough for the large.
  std::string many;
  for (int i = 0; i < 200; ++i) many += "TAG" + std::to_string(i) + " .. Description\n";
  for (const auto& c : cases) {
    for (std::size_t buffer_size :
         {quillon::kLongestOutputLine, quillon::kDefaultOutputBufferSize}) {
      for (const std::string& prefix : {std::string(), many}) {
        const std::string input = prefix + c.list;
        MemorySource source{.bytes = input,
                            .fail_at = c.fail_at == quillon_test::kUnlimited
                                           ? c.fail_at
                                           : prefix.size() + c.fail_at};
        MemorySink sink{.fail_after = 0};
        EXPECT_EQ(quillon_test::convert_in_memory(InputFormat::A, source, sink,
                                                  quillon::kDefaultBlockSize, buffer_size)
                      .end,
                  RunEnd::WriteError)
            << c.name << ", buffer of " << buffer_size << ", " << input.size() << " bytes";
      }
    }
  }
}

// A read that fails after N bytes: every line completed before it is converted, a line cut by it
// is not, and the run ends in a read error. A line of 998 bytes is complete without its LF,
// unless its last byte is a CR, which needs the next byte to tell whether it ends in CR LF.
TEST(Conversion, AReadErrorKeepsEveryCompletedLine) {
  const std::string d994(994, 'd');
  const std::string long_a = "TAG " + d994;                            // 998 bytes
  const std::string long_b = "TAG\n " + std::string(997, 'd') + "\n";  // 998 bytes, then LF
  const std::string long_f = "  TAG " + d994.substr(2);                // 998 bytes
  const std::string long_cr = "TAG " + d994.substr(1) + "\r";
  const std::string two = "T1 .. One\nT2 .. Two\n";
  const std::string two_out = "T1,\"One\"\r\nT2,\"Two\"\r\n";
  const std::string tag_out = "TAG,\"" + d994 + "\"\r\n";
  const struct {
    const char* name;
    InputFormat format;
    std::string list;
    std::size_t fail_at;
    std::string output;
  } cases[] = {
      {"first read", InputFormat::A, two, 0, ""},
      {"inside the first line", InputFormat::A, two, 5, ""},
      {"after the first line", InputFormat::A, two, 10, "T1,\"One\"\r\n"},
      {"after both lines", InputFormat::A, two + "T3 .. Three\n", 20, two_out},
      {"after a 998-byte line", InputFormat::A, long_a + "T3 .. Three\n", 998, tag_out},
      {"after two 998-byte pieces", InputFormat::F, long_f + long_f + "x\n", 1996,
       "TAG,\"" + d994.substr(2) + "\"\r\nTAG,\"" + d994.substr(2) + "\"\r\n"},
      {"after a 998-byte description line", InputFormat::B, long_b + "NEXT\n More\n",
       long_b.size() - 1, "TAG,\"" + std::string(997, 'd') + "\"\r\n"},
      {"after a 998-byte line ending in CR", InputFormat::A, two + long_cr + "\n", 20 + 998,
       two_out},
      {"before the last LF", InputFormat::A, two + "T3 .. Three\n", 31, two_out},
  };
  for (const auto& c : cases) {
    for (std::size_t most : {std::size_t{1}, quillon_test::kUnlimited}) {
      MemorySource source{.bytes = c.list, .most_per_read = most, .fail_at = c.fail_at};
      MemorySink sink;
      const Conversion got = quillon_test::convert_in_memory(c.format, source, sink);
      EXPECT_EQ(got.end, RunEnd::ReadError) << c.name << ", reads of " << most;
      EXPECT_EQ(sink.bytes, c.output) << c.name << ", reads of " << most;
    }
  }
}

}  // namespace
