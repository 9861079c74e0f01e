#pragma once

// Classifies a window of bytes with NEON (Advanced SIMD), which every ARMv8-A processor has:
// four 16-byte compares a class. NEON has no byte mask like SSE2's movemask: each compare's
// bytes keep the bit of their place within eight bytes, and three pairwise additions gather the
// 64 bits into one mask.

#include <arm_neon.h>

#include <bit>
#include <cstdint>

#include "fast/classified_text.h"

namespace quillon {

// The mask's bytes are read as one 64-bit lane, bit i for byte i.
static_assert(std::endian::native == std::endian::little);

struct ClassifyNeon {
  struct Window {
    uint8x16_t part[4];
  };

  static std::uint64_t mask(const uint8x16_t (&equal)[4]) {
    static constexpr std::uint8_t kPlaces[16] = {1, 2, 4, 8, 16, 32, 64, 128,
                                                 1, 2, 4, 8, 16, 32, 64, 128};
    const uint8x16_t places = vld1q_u8(kPlaces);
    // Each step adds neighbouring bytes: 16 bytes of one bit each become 8 of two bits, then 4
    // of four and 2 of eight, byte i of the result holding bits 8i to 8i+7 of the mask.
    const uint8x16_t pairs = vpaddq_u8(vandq_u8(equal[0], places), vandq_u8(equal[1], places));
    const uint8x16_t more = vpaddq_u8(vandq_u8(equal[2], places), vandq_u8(equal[3], places));
    const uint8x16_t quads = vpaddq_u8(pairs, more);
    const uint8x16_t all = vpaddq_u8(quads, quads);
    return vgetq_lane_u64(vreinterpretq_u64_u8(all), 0);
  }

  static std::uint64_t equal_to(const Window& window, char byte) {
    const uint8x16_t wanted = vdupq_n_u8(static_cast<std::uint8_t>(byte));
    const uint8x16_t equal[4] = {vceqq_u8(window.part[0], wanted), vceqq_u8(window.part[1], wanted),
                                 vceqq_u8(window.part[2], wanted),
                                 vceqq_u8(window.part[3], wanted)};
    return mask(equal);
  }

  /// `byte`, for equal_to: this way builds its constants where it compares.
  static char held(char byte) { return byte; }

  static std::uint64_t below_space(const Window& window) {
    const uint8x16_t space = vdupq_n_u8(0x20);
    const uint8x16_t below[4] = {vcltq_u8(window.part[0], space), vcltq_u8(window.part[1], space),
                                 vcltq_u8(window.part[2], space), vcltq_u8(window.part[3], space)};
    return mask(below);
  }

  /// Copies 32 bytes.
  static void copy32(char* to, const char* from) {
    const uint8x16_t low = vld1q_u8(reinterpret_cast<const std::uint8_t*>(from));
    const uint8x16_t high = vld1q_u8(reinterpret_cast<const std::uint8_t*>(from + 16));
    vst1q_u8(reinterpret_cast<std::uint8_t*>(to), low);
    vst1q_u8(reinterpret_cast<std::uint8_t*>(to + 16), high);
  }

  /// The kWindowSize bytes at `bytes`, for classify_bytes.
  static Window load(const char* bytes) {
    Window window;
    for (int i = 0; i < 4; ++i) {
      window.part[i] = vld1q_u8(reinterpret_cast<const std::uint8_t*>(bytes + 16 * i));
    }
    return window;
  }
};

}  // namespace quillon
