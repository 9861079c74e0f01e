#pragma once

// The classifier of each fast way on its own, for the tests that hold its classes against the
// bytes. Each source of an instruction set defines its own; no header of the program declares
// them.

#include "fast/byte_classes.h"
#include "fast/fast_way.h"

namespace quillon {

ByteClasses<> classify_window_sse2(const char* bytes);
ByteClasses<> classify_window_avx2(const char* bytes);
ByteClasses<> classify_window_avx512(const char* bytes);
ByteClasses<> classify_window_neon(const char* bytes);

}  // namespace quillon

namespace quillon_test {

/// Every class of the kWindowSize bytes at `bytes`, as `way` finds them; none for a way this
/// build lacks, or for Way::General.
inline quillon::ByteClasses<> classify_window(quillon::Way way, const char* bytes) {
  switch (way) {
    case quillon::Way::Sse2:
#if QUILLON_FAST_WAY_SSE2
      return quillon::classify_window_sse2(bytes);
#else
      break;
#endif
    case quillon::Way::Avx2:
#if QUILLON_FAST_WAY_AVX2
      return quillon::classify_window_avx2(bytes);
#else
      break;
#endif
    case quillon::Way::Avx512:
#if QUILLON_FAST_WAY_AVX512
      return quillon::classify_window_avx512(bytes);
#else
      break;
#endif
    case quillon::Way::Neon:
#if QUILLON_FAST_WAY_NEON
      return quillon::classify_window_neon(bytes);
#else
      break;
#endif
    case quillon::Way::General:
      break;
  }
  static_cast<void>(bytes);
  return {};
}

}  // namespace quillon_test
