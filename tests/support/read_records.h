#pragma once

// The record reader drained over a list in memory: what the tests, the fuzzer and the probe's
// corpus compare a conversion with.

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "platform/byte_io.h"
#include "reader/area_record.h"

namespace quillon_test {

/// Every result of the reader over a list.
struct RecordsRead {
  /// One a result: "tag|description" for a record, "error N" for a format error at line N.
  std::vector<std::string> results;
  /// The fields of each record, as read.
  std::vector<std::string> tags, descriptions;
  /// The output lines the records make.
  std::string output;
  /// The result that ended the reading: EndOfInput, ReadError, or FormatError unless
  /// `past_format_errors`.
  quillon::ReadResult end = quillon::ReadResult::EndOfInput;
  std::int64_t line_counter = 0;
};

/// Reads `list` in `format`, `block_size` bytes at a time, until it ends; with
/// `past_format_errors`, on after each format error, so that the whole list is read.
RecordsRead read_records(quillon::InputFormat format, std::string_view list,
                         std::size_t block_size = quillon::kDefaultBlockSize,
                         bool past_format_errors = false);

}  // namespace quillon_test
