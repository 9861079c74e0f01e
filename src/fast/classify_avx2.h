#pragma once

// Classifies a window of bytes with AVX2: two 32-byte compares a class. Only the source built
// for AVX2 includes this, and the program runs it only where the processor has AVX2.

#include <immintrin.h>

#include <cstdint>

#include "fast/classified_text.h"

namespace quillon {

struct ClassifyAvx2 {
  struct Window {
    __m256i low;
    __m256i high;
  };

  static std::uint64_t mask(__m256i low, __m256i high) {
    const auto low_bits = static_cast<std::uint32_t>(_mm256_movemask_epi8(low));
    const auto high_bits = static_cast<std::uint32_t>(_mm256_movemask_epi8(high));
    return static_cast<std::uint64_t>(high_bits) << 32 | low_bits;
  }

  static std::uint64_t equal_to(const Window& window, __m256i wanted) {
    return mask(_mm256_cmpeq_epi8(window.low, wanted), _mm256_cmpeq_epi8(window.high, wanted));
  }
  static std::uint64_t equal_to(const Window& window, char byte) {
    return equal_to(window, _mm256_set1_epi8(byte));
  }

  /// `byte` in every lane, hidden from the compiler, so that a loop keeps it in a register from
  /// one window to the next. Left to itself, g++ reloads or rebuilds such a constant where the
  /// loop needs it: in the cut of short lines, 1 to 4 % more instructions than held. (The loop
  /// that reads line by line takes its constants as the compiler gives them.)
  static __m256i held(char byte) {
    __m256i wanted = _mm256_set1_epi8(byte);
    asm("" : "+x"(wanted));
    return wanted;
  }

  // Bytes below 0x20 are those whose top three bits are clear: `top` holds 0xE0 in every lane,
  // held or not.
  static std::uint64_t below_space(const Window& window) {
    return below_space(window, _mm256_set1_epi8(static_cast<char>(0xE0)));
  }
  static std::uint64_t below_space(const Window& window, __m256i top) {
    const __m256i zero = _mm256_setzero_si256();
    return mask(_mm256_cmpeq_epi8(_mm256_and_si256(window.low, top), zero),
                _mm256_cmpeq_epi8(_mm256_and_si256(window.high, top), zero));
  }

  /// Copies 32 bytes.
  static void copy32(char* to, const char* from) {
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(to),
                        _mm256_loadu_si256(reinterpret_cast<const __m256i*>(from)));
  }

  /// The kWindowSize bytes at `bytes`, for classify_bytes.
  static Window load(const char* bytes) {
    return Window{_mm256_loadu_si256(reinterpret_cast<const __m256i*>(bytes)),
                  _mm256_loadu_si256(reinterpret_cast<const __m256i*>(bytes + 32))};
  }
};

}  // namespace quillon
