#pragma once

// The fast way through the lines of a list. Most lines are plain: no byte below 0x20 but tabs
// and their line end, and whole in the text the line source has read. For those, one step
// classifies the bytes of a window at the start of the line into 64-bit masks (of two windows
// for a line longer than one, of its first and last for a line longer than two), and the
// layout's rules (reader/layouts.h) answer from the masks.
// The fields go to the output in fixed-size copies. The fast way stops at the first line it
// does not take (a zero byte, a lone CR, a line cut at the limit, a format error, the end of
// the text read in), which the general way (read_next_record and write_record) then converts.
// Both ways share every rule: the layouts, the candidate rule and layout B's two lines
// (reader/layouts.h), the line end (reader/line_source.h) and the output line
// (output/output_writer.h); the differential tests and the fuzzer show that they agree.

#include <cstdint>

#include "output/output_writer.h"
#include "reader/line_source.h"
#include "reader/record_reader.h"
#include "reader/utf16.h"

namespace quillon {

/// How lines are converted: by the general way alone, or by the fast way before it, with the
/// classes of SSE2 (every x86-64 processor), of AVX2, of AVX-512BW, or of NEON (every 64-bit ARM
/// processor). AVX-512 is chosen only where the build asks for it (QUILLON_CHOOSE_AVX512): it
/// runs fewer instructions than AVX2 on every list, but on the processors measured it was no
/// faster on most, and slower on some, short lines and tabs most (bench/avx512_time.sh).
enum class Way { General, Sse2, Avx2, Avx512, Neon };

/// Whether this build and this processor can take `way`. General always can.
bool way_available(Way way);

/// The fastest way available: NEON where the build has it; AVX-512 where the build chooses it
/// and the processor has AVX-512F and BW, AVX2, BMI1 and BMI2 and the system saves the AVX-512
/// registers; AVX2 where the build has it and the processor has AVX2, BMI1 and BMI2; SSE2 where
/// the build has it; else General.
Way fastest_way();

/// A run's fast way: the way it takes, and how long it waits after a refusal.
struct FastWay {
  Way way = Way::General;
  /// After it has refused the very first line it met, the general way reads this many records
  /// before it is tried again, twice as many (up to a limit) after each refusal in a row, so that
  /// a run of lines it does not take does not pay for trying each.
  int wait = 0;
  int next_wait = 1;
  /// Whether the list has shown a tab: from then on, tabs are classified.
  bool tabs = false;
};

/// Converts the lines at the front of the reader's unread text that the fast way takes,
/// appending their records to `out` and counting them in `records_written`, as read_next_record
/// and write_record would; flushes the output when its buffer is full. Reads nothing and never
/// ends the conversion: it stops before the first line it leaves to the general way, when the
/// text read in has no whole line left, or when writing fails. Does nothing for Way::General, or
/// while it waits after a refusal.
void convert_lines_fast(FastWay& fast, RecordReader& reader, OutputWriter& out,
                        std::int64_t& records_written);

/// What convert_lines_fast did once, by one instruction set.
struct LinesTaken {
  std::int64_t records = 0;
  std::int64_t lines = 0;
  bool refused = false;  // it stopped before a line it does not take
  bool tab_met = false;  // that line holds a tab, and tabs were not classified
};
LinesTaken convert_lines_sse2(RecordReader& reader, OutputWriter& out, bool tabs);
LinesTaken convert_lines_avx2(RecordReader& reader, OutputWriter& out, bool tabs);
LinesTaken convert_lines_avx512(RecordReader& reader, OutputWriter& out, bool tabs);
LinesTaken convert_lines_neon(RecordReader& reader, OutputWriter& out, bool tabs);

/// The UTF-16 decoder of `way` for the line source: decode_utf16, or with AVX2 (and with
/// AVX-512, where a decoder of 128 bytes a step measured no faster) one that decodes runs of
/// ASCII many more units a step and leaves the rest to decode_utf16, with the same bytes and the
/// same stops.
DecodeUtf16 utf16_decoder_of(Way way);
const char* decode_utf16_avx2(Utf16Decoder& decoder, const char* in, const char* in_end,
                              char*& out);

/// Whether the processor has AVX2, BMI1 and BMI2: asked by the source built for them.
bool processor_has_avx2();
/// Whether the processor has AVX-512F and BW, AVX2, BMI1 and BMI2, and the system saves the
/// AVX-512 registers: asked by the source built for them.
bool processor_has_avx512();

}  // namespace quillon
