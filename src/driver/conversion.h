#pragma once

// The conversion run: the command line, the files, the read-and-write loop and every message.

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "driver/output_writer.h"
#include "reader/record_reader.h"

namespace quillon {

/// The process exit codes, the program's final report.
enum ExitCode : int {
  kExitSuccess = 0,        // every record found was written
  kExitUsage = 1,          // not three arguments
  kExitUnknownFormat = 2,  // FORMAT names no layout
  kExitInputFailed = 3,    // the input cannot be opened or read
  kExitOutputFailed = 4,   // the output cannot be opened or written, or is the input
  kExitFormatError = 5,    // a line does not fit the layout
};

enum class ConversionEnd { Converted, FormatError, ReadError, WriteError };

struct Conversion {
  ConversionEnd end = ConversionEnd::Converted;
  std::int64_t records_written = 0;
  std::int64_t line_counter = 0;  // the offending line's number after FormatError
};

/// Moves every record from `reader` to `out` until the input ends, a line does not fit, or a
/// read or write fails, then flushes `out`. A failed final flush turns the end into WriteError,
/// but for a ReadError, which was met first.
Conversion convert_records(RecordReader& reader, OutputWriter& out);

/// The whole conversion of `input` in memory, for tests and fuzzing: read `block_size` bytes at
/// a time, write through a buffer of `output_buffer_size` bytes, and append the output to `output`.
Conversion convert_in_memory(InputFormat format, std::string_view input, std::string& output,
                             std::size_t block_size = kDefaultBlockSize,
                             std::size_t output_buffer_size = kDefaultOutputBufferSize);

/// Runs the program for its command line and ends the process with one of the exit codes.
[[noreturn]] void run_conversion(int argc, char** argv);

}  // namespace quillon
