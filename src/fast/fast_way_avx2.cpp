// The fast way with AVX2 (and BMI1 and BMI2, which every processor with AVX2 has), run only where
// the processor has them. The instruction sets are given to the functions of this source alone,
// not to the whole of it: first, built for every x86-64 processor, come the headers the loop
// shares with the other ways and the question put to the processor; then, built for AVX2, the
// classes and the loop, templates over ClassifyAvx2 and so this source's own. So no function
// that another source may share through the linker is built for AVX2 (the instruction_sets test
// checks the binary for it).
#include <immintrin.h>

#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string_view>
#include <type_traits>

#include "fast/classified_text.h"
#include "fast/fast_way.h"
#include "output/output_writer.h"
#include "reader/layouts.h"
#include "reader/line_source.h"
#include "reader/record_reader.h"
#include "reader/utf16.h"

namespace quillon {

bool processor_has_avx2() {
  __builtin_cpu_init();
  return __builtin_cpu_supports("avx2") && __builtin_cpu_supports("bmi") &&
         __builtin_cpu_supports("bmi2");
}

}  // namespace quillon

#if defined(__clang__)
#pragma clang attribute push(__attribute__((target("avx2,bmi,bmi2"))), apply_to = function)
#else
#pragma GCC push_options
#pragma GCC target("avx2,bmi,bmi2")
#endif

#include "fast/classify_avx2.h"
#include "fast/fast_way_loop.h"

namespace quillon {

LinesTaken convert_lines_avx2(RecordReader& reader, OutputWriter& out, bool tabs) {
  return fast_loop_of_set<ClassifyAvx2>(reader, out, tabs);
}

const char* decode_utf16_avx2(Utf16Decoder& decoder, const char* in, const char* in_end,
                              char*& out) {
  // The units load little-endian: in a big-endian list, each unit's low byte comes second.
  const bool swapped = decoder.big_endian;
  const __m256i not_ascii = _mm256_set1_epi16(static_cast<short>(swapped ? 0x80FF : 0xFF80));
  while (in < in_end && in - out >= kUtf16Gap) {
    // Runs of ASCII, 64 units a step, when nothing waits in the decoder: each step reads its 128
    // bytes before it writes, and writes half as many.
    if (!decoder.has_odd_byte && decoder.high == 0) {
      while (in_end - in >= 128) {
        __m256i units[4];
        for (int i = 0; i < 4; ++i) {
          units[i] = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(in + 32 * i));
        }
        const __m256i any = _mm256_or_si256(_mm256_or_si256(units[0], units[1]),
                                            _mm256_or_si256(units[2], units[3]));
        if (!_mm256_testz_si256(any, not_ascii)) break;
        for (int i = 0; i < 4 && swapped; ++i) units[i] = _mm256_srli_epi16(units[i], 8);
        for (int i = 0; i < 2; ++i) {
          // Packed lane by lane: the quarters back in order.
          const __m256i bytes =
              _mm256_permute4x64_epi64(_mm256_packus_epi16(units[2 * i], units[2 * i + 1]), 0xD8);
          _mm256_storeu_si256(reinterpret_cast<__m256i*>(out + 32 * i), bytes);
        }
        in += 128;
        out += 64;
      }
    }
    // The rest decode_utf16 decodes, 4 KiB of it at a time, after which ASCII may run again:
    // decoding in pieces gives the same bytes and stops as decoding at once. The piece ends
    // where a unit does, so that no half unit is left to wait in the decoder. (Shorter pieces
    // cost more on lists with many other characters than they win on lists with few.)
    const std::ptrdiff_t piece = 4096 + (decoder.has_odd_byte ? 1 : 0);
    const char* const piece_end = in_end - in > piece ? in + piece : in_end;
    in = decode_utf16(decoder, in, piece_end, out);
  }
  return in;
}

// For the tests alone (tests/support/classify_window.h), which hold its classes against the bytes.
ByteClasses<> classify_window_avx2(const char* bytes) {
  return classify_bytes<kEveryClass, ClassifyAvx2>(bytes);
}

}  // namespace quillon

#if defined(__clang__)
#pragma clang attribute pop
#else
#pragma GCC pop_options
#endif
