// The fast way with AVX-512BW (and AVX2, BMI1 and BMI2, which every processor with it has), run
// only where the processor has them and the system saves the AVX-512 registers. Built as the
// AVX2 source is (see fast_way_avx2.cpp): the headers the loop shares with the other ways and
// the question put to the processor first, for every x86-64 processor; then, for AVX-512, the
// classes and the loop, templates over ClassifyAvx512 and so this source's own.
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

namespace quillon {

// The compilers' answer for AVX-512 features counts only when the system has enabled the state
// of the mask registers and of all 32 registers of 512 bits (XCR0), as the system saves them on
// a switch; a virtual machine or emulator that hides AVX-512 (valgrind) hides it here too.
bool processor_has_avx512() {
  __builtin_cpu_init();
  return __builtin_cpu_supports("avx512f") && __builtin_cpu_supports("avx512bw") &&
         __builtin_cpu_supports("avx2") && __builtin_cpu_supports("bmi") &&
         __builtin_cpu_supports("bmi2");
}

}  // namespace quillon

#if defined(__clang__)
#pragma clang attribute push(__attribute__((target("avx512f,avx512bw,avx2,bmi,bmi2"))), \
                             apply_to = function)
#else
#pragma GCC push_options
#pragma GCC target("avx512f,avx512bw,avx2,bmi,bmi2")
#endif

#include "fast/classify_avx512.h"
#include "fast/fast_way_loop.h"

namespace quillon {

LinesTaken convert_lines_avx512(RecordReader& reader, OutputWriter& out, bool tabs) {
  return fast_loop_of_set<ClassifyAvx512>(reader, out, tabs);
}

// For the tests alone (tests/support/classify_window.h), which hold its classes against the bytes.
ByteClasses<> classify_window_avx512(const char* bytes) {
  return classify_bytes<kEveryClass, ClassifyAvx512>(bytes);
}

}  // namespace quillon

#if defined(__clang__)
#pragma clang attribute pop
#else
#pragma GCC pop_options
#endif
