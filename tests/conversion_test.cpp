#include "driver/conversion.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>

namespace {

using quillon::Conversion;
using quillon::ConversionEnd;
using quillon::InputFormat;

constexpr InputFormat kLayouts[] = {InputFormat::A, InputFormat::B, InputFormat::C,
                                    InputFormat::D, InputFormat::E, InputFormat::F};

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
  quillon::MemoryInput memory{list};
  quillon::RecordReader reader;
  reader.format = format;
  quillon::open_line_source(reader.lines, quillon::read_from_memory, &memory, block_size);
  std::string results;
  for (;;) {
    const quillon::ReadResult result = quillon::read_next_record(reader);
    if (result == quillon::ReadResult::EndOfInput) return results;
    if (result == quillon::ReadResult::Record) {
      results.append(reader.record.areatag).append("|").append(reader.record.areadescription);
    } else {
      results += "error " + std::to_string(reader.lines.line_counter);
    }
    results += "\n";
  }
}

TEST(Conversion, BlockSizesNeverChangeTheResult) {
  const std::string list = mixed_list(3000);
  for (InputFormat format : kLayouts) {
    const std::string expected = read_past_errors(format, list, quillon::kDefaultBlockSize);
    for (std::size_t block : {1, 2, 3, 997, 998, 999, 4096}) {
      ASSERT_EQ(read_past_errors(format, list, block), expected)
          << static_cast<char>(format) << ", blocks of " << block;
    }
  }
  // Layout F never stops early, so its whole output goes through every pair of buffer sizes.
  std::string expected;
  const Conversion reference = quillon::convert_in_memory(InputFormat::F, list, expected);
  EXPECT_EQ(reference.end, ConversionEnd::Converted);
  for (std::size_t block : {1, 3, 999, 4096}) {
    for (std::size_t out_buffer : {1, 3, 4096}) {
      std::string output;
      const Conversion got =
          quillon::convert_in_memory(InputFormat::F, list, output, block, out_buffer);
      ASSERT_EQ(output, expected) << "blocks of " << block << ", output buffer " << out_buffer;
      ASSERT_EQ(got.records_written, reference.records_written);
      ASSERT_EQ(got.line_counter, reference.line_counter);
    }
  }
}

TEST(Conversion, ReportsCountOrErrorLine) {
  std::string output;
  Conversion got = quillon::convert_in_memory(InputFormat::A, "T1 .. One\nT2 .. Two\n", output);
  EXPECT_EQ(got.end, ConversionEnd::Converted);
  EXPECT_EQ(got.records_written, 2);
  EXPECT_EQ(output, "T1,\"One\"\r\nT2,\"Two\"\r\n");

  output.clear();
  got = quillon::convert_in_memory(InputFormat::A, "T1 .. One\nT2 .. Two\nBAD\n", output);
  EXPECT_EQ(got.end, ConversionEnd::FormatError);
  EXPECT_EQ(got.line_counter, 3);
  EXPECT_EQ(output, "T1,\"One\"\r\nT2,\"Two\"\r\n");  // what came before the error stays
}

bool refuse(void*, const char*, std::size_t) {
  return false;
}

TEST(Conversion, AFailedWriteEndsTheRun) {
  for (std::size_t buffer_size : {4, 1 << 16}) {
    quillon::MemoryInput memory{"T1 .. One\nT2 .. Two\nBAD\n"};
    quillon::RecordReader reader;
    reader.format = InputFormat::A;
    quillon::open_line_source(reader.lines, quillon::read_from_memory, &memory);
    quillon::OutputWriter out;
    quillon::open_output_writer(out, refuse, nullptr, buffer_size);
    // The write error wins over the format error, whether it shows mid-run or at the flush.
    EXPECT_EQ(quillon::convert_records(reader, out).end, ConversionEnd::WriteError)
        << "buffer of " << buffer_size;
  }
}

}  // namespace
