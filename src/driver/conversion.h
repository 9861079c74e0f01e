#pragma once

// The conversion run: the command line, the files, the read-and-write loop and every message.

#include <cstdint>

#include "fast/fast_way.h"
#include "output/output_writer.h"
#include "reader/record_reader.h"

namespace quillon {

/// How a run ended. Each end has one message and one exit code (run_exit_code).
enum class RunEnd {
  Converted,        // every record found was written                          exit 0
  Usage,            // not three arguments                                     exit 1
  UnknownFormat,    // FORMAT names no layout                                  exit 2
  InputNotOpened,   // the input cannot be opened                              exit 3
  ReadError,        // reading the input failed                                exit 3
  OutputNotOpened,  // the output cannot be opened                             exit 4
  OutputIsInput,    // both names lead to the same file                        exit 4
  OutputIsConsole,  // the output names the file standard output writes to     exit 4
  WriteError,       // writing, flushing or closing the output failed          exit 4
  FormatError,      // a line does not fit the layout                          exit 5
};

/// The process exit code that reports `end`.
int run_exit_code(RunEnd end);

struct Conversion {
  RunEnd end = RunEnd::Converted;
  std::int64_t records_written = 0;
  std::int64_t line_counter = 0;  // the offending line's number after FormatError
};

/// Moves every record from `reader` to `out` until the input ends, a line does not fit, or a
/// read or write fails, then flushes `out`. Ends in Converted, FormatError, ReadError or
/// WriteError; a write failure, the final flush included, wins over whatever else ended it.
/// `way`, which must be available, changes how fast, never what.
Conversion convert_records(RecordReader& reader, OutputWriter& out, Way way);

/// Runs the program for its command line and ends the process with one of the exit codes.
[[noreturn]] void run_conversion(int argc, char** argv);

}  // namespace quillon
