#pragma once

// The fast way through the common lines. Most lines of a list are short and plain: no tab or
// other control byte but their line end, and whole in the buffer the line source has read. For
// those, one step classifies the bytes of a window at the start of the line into 64-bit masks
// (two windows and 128-bit masks for a line of over 62 bytes), and the layout's rules
// (reader/layouts.h) answer from the masks; the fields go to the output in fixed-size copies. It
// stops at the first line it does not take, which the general way (read_next_record and
// write_record) then converts, with the same result by construction.

#include <cstdint>

#include "driver/output_writer.h"
#include "reader/line_text.h"
#include "reader/record_reader.h"

namespace quillon {

/// The ways lines can be read: the general way alone, or with the fast way before it, whose
/// classes come from SSE2 (every x86-64 processor) or AVX2.
enum class ScanPath { Portable, Sse2, Avx2 };

/// Whether this build and this processor can take `path`. Portable always can.
bool scan_path_available(ScanPath path);

/// The fastest path available.
ScanPath fastest_scan_path();

/// The fastest path of a build that has the SSE2 way (`built_sse2`) and the AVX2 way
/// (`built_avx2`), on a processor that has AVX2, BMI1 and BMI2 or not: what fastest_scan_path
/// chooses with this build's ways and this processor's answer.
ScanPath choose_scan_path(bool built_sse2, bool built_avx2, bool processor_has_avx2);

/// Converts the lines at the front of the reader's buffer that `path` takes the fast way,
/// appending their records to `out` and counting them in `records_written`, as read_next_record
/// and write_record would. Reads nothing, writes nothing out, and never ends the conversion: it
/// stops before the first line it leaves to the general way, when the buffer has no whole line
/// left, or when the output buffer is full. Does nothing for Portable. `path` is available.
void convert_simple_lines(ScanPath path, RecordReader& reader, OutputWriter& out,
                          std::int64_t& records_written);

/// The same, one entry per instruction set.
void convert_simple_lines_sse2(RecordReader& reader, OutputWriter& out,
                               std::int64_t& records_written);
void convert_simple_lines_avx2(RecordReader& reader, OutputWriter& out,
                               std::int64_t& records_written);

/// Every class of the kWindowSize bytes at `bytes`, by one instruction set; for the tests.
ByteClasses<> classify_window_sse2(const char* bytes);
ByteClasses<> classify_window_avx2(const char* bytes);

}  // namespace quillon
