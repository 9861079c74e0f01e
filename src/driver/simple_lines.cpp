/*
 * Picks the instruction set that scans simple lines and passes each call to the matching version.
 * Build macros decide which versions exist; the processor is asked only about AVX2.
 * convert_simple_lines does not ask again, so its path must already have passed
 * scan_path_available.
 */
#include "driver/simple_lines.h"

namespace quillon {

namespace {

bool processor_has_avx2() {
#if QUILLON_AVX2_PATH
  __builtin_cpu_init();
  // The processor reports these three features separately, so each is tested.
  return __builtin_cpu_supports("avx2") && __builtin_cpu_supports("bmi") &&
         __builtin_cpu_supports("bmi2");
#else
  return false;
#endif
}

}  // namespace

bool scan_path_available(ScanPath path) {
  switch (path) {
    case ScanPath::Portable:
      return true;
    case ScanPath::Sse2:
      return QUILLON_X86_PATHS != 0;
    case ScanPath::Avx2:
      return processor_has_avx2();
  }
  return false;
}

ScanPath choose_scan_path(bool built_sse2, bool built_avx2, bool processor_has_avx2) {
  // Tried from fastest to slowest: with both ways built but no AVX2 in the processor, the answer
  // is Sse2.
  if (built_avx2 && processor_has_avx2) return ScanPath::Avx2;
  if (built_sse2) return ScanPath::Sse2;
  return ScanPath::Portable;
}

ScanPath fastest_scan_path() {
  return choose_scan_path(QUILLON_X86_PATHS != 0, QUILLON_AVX2_PATH != 0,
                          scan_path_available(ScanPath::Avx2));
}

void convert_simple_lines([[maybe_unused]] ScanPath path, [[maybe_unused]] RecordReader& reader,
                          [[maybe_unused]] OutputWriter& out,
                          [[maybe_unused]] std::int64_t& records_written) {
#if QUILLON_X86_PATHS
  switch (path) {
    case ScanPath::Portable:
      // Nothing is consumed, so every line is left to the general way.
      return;
    case ScanPath::Sse2:
      return convert_simple_lines_sse2(reader, out, records_written);
    case ScanPath::Avx2:
#if QUILLON_AVX2_PATH
      return convert_simple_lines_avx2(reader, out, records_written);
#else
      return;
#endif
  }
#endif
}

}  // namespace quillon
