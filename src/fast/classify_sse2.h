#pragma once

// Classifies a window of bytes with SSE2, which every x86-64 processor has: four 16-byte
// compares a class, their byte masks joined into one 64-bit mask.

#include <emmintrin.h>

#include <cstdint>

#include "fast/classified_text.h"

namespace quillon {

struct ClassifySse2 {
  struct Window {
    __m128i part[4];
  };

  static std::uint64_t mask(const __m128i (&equal)[4]) {
    std::uint64_t bits = 0;
    for (int i = 0; i < 4; ++i) {
      bits |= static_cast<std::uint64_t>(static_cast<std::uint32_t>(_mm_movemask_epi8(equal[i])))
              << (16 * i);
    }
    return bits;
  }

  static std::uint64_t equal_to(const Window& window, char byte) {
    const __m128i wanted = _mm_set1_epi8(byte);
    const __m128i equal[4] = {
        _mm_cmpeq_epi8(window.part[0], wanted), _mm_cmpeq_epi8(window.part[1], wanted),
        _mm_cmpeq_epi8(window.part[2], wanted), _mm_cmpeq_epi8(window.part[3], wanted)};
    return mask(equal);
  }

  /// `byte`, for equal_to: this way builds its constants where it compares. (Held from one
  /// window to the next, as ClassifyAvx2::held holds them, they cost more than they saved.)
  static char held(char byte) { return byte; }

  // Bytes below 0x20 are those whose top three bits are clear.
  static std::uint64_t below_space(const Window& window) {
    const __m128i top = _mm_set1_epi8(static_cast<char>(0xE0));
    const __m128i zero = _mm_setzero_si128();
    __m128i equal[4];
    for (int i = 0; i < 4; ++i) equal[i] = _mm_cmpeq_epi8(_mm_and_si128(window.part[i], top), zero);
    return mask(equal);
  }

  /// Copies 32 bytes.
  static void copy32(char* to, const char* from) {
    const __m128i low = _mm_loadu_si128(reinterpret_cast<const __m128i*>(from));
    const __m128i high = _mm_loadu_si128(reinterpret_cast<const __m128i*>(from + 16));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(to), low);
    _mm_storeu_si128(reinterpret_cast<__m128i*>(to + 16), high);
  }

  /// The kWindowSize bytes at `bytes`, for classify_bytes.
  static Window load(const char* bytes) {
    Window window;
    for (int i = 0; i < 4; ++i) {
      window.part[i] = _mm_loadu_si128(reinterpret_cast<const __m128i*>(bytes + 16 * i));
    }
    return window;
  }
};

}  // namespace quillon
