#include "output/output_writer.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/memory_io.h"

namespace {

using quillon::AreaRecord;
using quillon::OutputWriter;
using quillon_test::MemorySink;

// Writes `records` through a buffer of `buffer_size` bytes into `sink`; true when every write
// and the final flush succeeded.
bool write_all(const std::vector<AreaRecord>& records, MemorySink& sink,
               std::size_t buffer_size = quillon::kLongestOutputLine) {
  std::vector<char> buffer(buffer_size);
  OutputWriter out;
  quillon::open_output_writer(out, quillon_test::write_to_memory, &sink, buffer);
  bool written = true;
  for (const AreaRecord& record : records) written = quillon::write_record(out, record) && written;
  return quillon::flush_output(out) && written;
}

const std::vector<AreaRecord> kRecords = {
    {"AREA", "Description"},
    {"", ""},
    {"Q,T", "with \"quotes\", commas"},
    {"CR\r", "\rCR"},  // a CR is an ordinary byte
    {std::string_view("T\xFF", 2), std::string_view("\xE9\x80", 2)},
};
const std::string kOutput =
    "AREA,\"Description\"\r\n"
    ",\"\"\r\n"
    "Q,T,\"with \"quotes\", commas\"\r\n"
    "CR\r,\"\rCR\"\r\n"
    "T\xFF,\"\xE9\x80\"\r\n";

TEST(OutputWriter, WritesTheOutputLayoutWithCrLf) {
  MemorySink sink;
  EXPECT_TRUE(write_all(kRecords, sink));
  EXPECT_EQ(sink.bytes, kOutput);
  MemorySink empty;
  EXPECT_TRUE(write_all({}, empty));
  EXPECT_EQ(empty.bytes, "");
}

// Records of every length up to 40 bytes (each way of copying a field, at its edges) and then of
// many lengths up to a line, so lines end at and just past the buffer's end: the buffer is
// handed on whole lines at a time and nothing is lost or doubled.
TEST(OutputWriter, BufferBoundariesLoseNothing) {
  std::string long_text;  // no two neighbouring bytes alike, so a misplaced copy shows
  for (std::size_t i = 0; i < quillon::kLineLimit; ++i)
    long_text += static_cast<char>('a' + i % 26);
  std::vector<AreaRecord> records;
  std::string expected;
  for (std::size_t length = 0; length <= quillon::kLineLimit; length += length < 40 ? 1 : 37) {
    const std::string_view description(long_text.data(), length);
    records.push_back({"TAG", description});
    expected += "TAG,\"" + std::string(description) + "\"\r\n";
  }
  records.push_back({long_text, long_text});  // the longest line there is
  expected += long_text + ",\"" + long_text + "\"\r\n";
  MemorySink sink;
  EXPECT_TRUE(write_all(records, sink));
  EXPECT_EQ(sink.bytes, expected);
}

// A sink that takes k bytes a call, or is interrupted before every other call, still gets every
// byte once and in order.
TEST(OutputWriter, ShortAndInterruptedWritesGoOn) {
  for (std::size_t most : {1, 2, 3, 7, 64}) {
    for (bool interrupt : {false, true}) {
      MemorySink sink{.most_per_write = most, .interrupt = interrupt};
      EXPECT_TRUE(write_all(kRecords, sink)) << most << " bytes a call, interrupt " << interrupt;
      EXPECT_EQ(sink.bytes, kOutput) << most << " bytes a call, interrupt " << interrupt;
    }
  }
}

// A disk that fills up after N bytes: the run learns of it, and what reached the sink is exactly
// the first N bytes, for every N.
TEST(OutputWriter, AFailureAtAnyOffsetIsReported) {
  for (std::size_t fail_after = 0; fail_after < kOutput.size(); ++fail_after) {
    for (std::size_t most : {1, 5, 4096}) {
      MemorySink sink{.most_per_write = most, .fail_after = fail_after};
      EXPECT_FALSE(write_all(kRecords, sink)) << "fails after " << fail_after << ", " << most;
      EXPECT_EQ(sink.bytes, kOutput.substr(0, fail_after)) << "fails after " << fail_after;
    }
  }
}

TEST(OutputWriter, FirstFailureStopsAllWriting) {
  MemorySink sink{.fail_after = 0};
  std::vector<char> buffer(quillon::kLongestOutputLine);
  OutputWriter out;
  quillon::open_output_writer(out, quillon_test::write_to_memory, &sink, buffer);
  EXPECT_TRUE(quillon::write_record(out, {"AB", ""}));  // still in the buffer
  EXPECT_FALSE(quillon::flush_output(out));
  EXPECT_TRUE(out.failed);
  sink.fail_after = quillon_test::kUnlimited;  // the disk has room again: nothing more is written
  EXPECT_FALSE(quillon::write_record(out, {"AREA", "Description"}));
  EXPECT_FALSE(quillon::flush_output(out));
  EXPECT_EQ(sink.bytes, "");
}

}  // namespace
