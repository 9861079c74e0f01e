#pragma once

// Classifies a window of bytes with AVX-512BW: one 64-byte load, and one compare a class straight
// into a 64-bit mask. Only the source built for AVX-512 includes this, and the program runs it
// only where the processor has AVX-512BW and the system saves its registers.

#include <immintrin.h>

#include <cstdint>

#include "fast/classified_text.h"

namespace quillon {

struct ClassifyAvx512 {
  /// The window's address: each class loads it. A 512-bit vector is passed and returned in a
  /// register only by functions built for AVX-512, and classify_bytes, shared with the other
  /// ways, is not; so the vector stays within the functions of this classifier, and the
  /// compiler folds their loads into one where the loop inlines them together.
  struct Window {
    const char* bytes;
  };

  static __m512i bytes_of(const Window& window) { return _mm512_loadu_si512(window.bytes); }

  static std::uint64_t equal_to(const Window& window, char byte) {
    return _mm512_cmpeq_epi8_mask(bytes_of(window), _mm512_set1_epi8(byte));
  }

  /// `byte`, for equal_to: this way builds its constants where it compares.
  static char held(char byte) { return byte; }

  // Bytes below 0x20 are those whose top three bits are clear: one test against them, which
  // measured faster than a compare with 0x20 on lines of unforeseeable lengths.
  static std::uint64_t below_space(const Window& window) {
    return _mm512_testn_epi8_mask(bytes_of(window), _mm512_set1_epi8(static_cast<char>(0xE0)));
  }

  /// Copies 32 bytes.
  static void copy32(char* to, const char* from) {
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(to),
                        _mm256_loadu_si256(reinterpret_cast<const __m256i*>(from)));
  }

  /// The kWindowSize bytes at `bytes`, for classify_bytes.
  static Window load(const char* bytes) { return Window{bytes}; }
};

}  // namespace quillon
