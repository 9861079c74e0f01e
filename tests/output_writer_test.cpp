#include "driver/output_writer.h"

#include <gtest/gtest.h>

#include <string>

namespace {

using quillon::AreaRecord;
using quillon::OutputWriter;

std::string write_all(const std::vector<AreaRecord>& records, std::size_t buffer_size) {
  std::string output;
  OutputWriter out;
  quillon::open_output_writer(out, quillon::write_to_string, &output, buffer_size);
  for (const AreaRecord& record : records) EXPECT_TRUE(quillon::write_record(out, record));
  EXPECT_TRUE(quillon::flush_output(out));
  return output;
}

TEST(OutputWriter, WritesTheOutputLayoutWithCrLf) {
  const std::vector<AreaRecord> records = {
      {"AREA", "Description"},
      {"", ""},
      {"Q,T", "with \"quotes\", commas"},
      {"CR\r", "\rCR"},  // a CR is an ordinary byte
      {std::string_view("T\xFF", 2), std::string_view("\xE9\x80", 2)},
  };
  const std::string expected =
      "AREA,\"Description\"\r\n"
      ",\"\"\r\n"
      "Q,T,\"with \"quotes\", commas\"\r\n"
      "CR\r,\"\rCR\"\r\n"
      "T\xFF,\"\xE9\x80\"\r\n";
  for (std::size_t buffer_size : {1, 2, 5, 1 << 16}) {
    EXPECT_EQ(write_all(records, buffer_size), expected) << "buffer of " << buffer_size;
  }
  EXPECT_EQ(write_all({}, 16), "");
}

bool refuse(void*, const char*, std::size_t) {
  return false;
}

TEST(OutputWriter, FirstFailureStopsAllWriting) {
  OutputWriter out;
  quillon::open_output_writer(out, refuse, nullptr, 8);
  EXPECT_TRUE(quillon::write_record(out, {"AB", ""}));  // still in the buffer
  EXPECT_FALSE(quillon::write_record(out, {"AREA", "Description"}));
  EXPECT_FALSE(quillon::flush_output(out));
  EXPECT_TRUE(out.failed);
}

}  // namespace
