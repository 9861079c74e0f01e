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
