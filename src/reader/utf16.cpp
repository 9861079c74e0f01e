#include "reader/utf16.h"

#include <bit>
#include <cstring>

namespace quillon {

namespace {

constexpr char32_t kReplacement = 0xFFFD;

bool is_high(std::uint16_t unit) {
  return unit >= 0xD800 && unit <= 0xDBFF;
}
bool is_low(std::uint16_t unit) {
  return unit >= 0xDC00 && unit <= 0xDFFF;
}

void put_utf8(char32_t code, char*& out) {
  if (code < 0x80) {
    *out++ = static_cast<char>(code);
  } else if (code < 0x800) {
    *out++ = static_cast<char>(0xC0 | (code >> 6));
    *out++ = static_cast<char>(0x80 | (code & 0x3F));
  } else if (code < 0x10000) {
    *out++ = static_cast<char>(0xE0 | (code >> 12));
    *out++ = static_cast<char>(0x80 | ((code >> 6) & 0x3F));
    *out++ = static_cast<char>(0x80 | (code & 0x3F));
  } else {
    *out++ = static_cast<char>(0xF0 | (code >> 18));
    *out++ = static_cast<char>(0x80 | ((code >> 12) & 0x3F));
    *out++ = static_cast<char>(0x80 | ((code >> 6) & 0x3F));
    *out++ = static_cast<char>(0x80 | (code & 0x3F));
  }
}

// One whole code unit, after whatever came before it.
void put_unit(Utf16Decoder& decoder, std::uint16_t unit, char*& out) {
  if (decoder.high != 0) {
    if (is_low(unit)) {
      put_utf8(0x10000 + ((char32_t{decoder.high} - 0xD800) << 10) + (unit - 0xDC00), out);
      decoder.high = 0;
      return;
    }
    put_utf8(kReplacement, out);  // the high surrogate had no pair; this unit stands alone
    decoder.high = 0;
  }
  if (is_high(unit)) {
    decoder.high = unit;
  } else {
    put_utf8(is_low(unit) ? kReplacement : char32_t{unit}, out);
  }
}

std::uint16_t unit_of(const Utf16Decoder& decoder, unsigned char first, unsigned char second) {
  return decoder.big_endian ? static_cast<std::uint16_t>(first << 8 | second)
                            : static_cast<std::uint16_t>(second << 8 | first);
}

// The low bytes of four code units below 0x80 (their high bytes zero) in the eight bytes of
// `bytes`, loaded little-endian with each unit's low byte first: byte 2i moves to byte i.
std::uint32_t packed_ascii(std::uint64_t bytes) {
  bytes |= bytes >> 8;  // bytes 0-1 and 4-5 now hold units 0-1 and 2-3
  bytes &= 0x0000'FFFF'0000'FFFFu;
  return static_cast<std::uint32_t>(bytes | bytes >> 16);
}

// Decodes the run of code units below 0x80 at `in`, the common case in a list, eight units (16
// bytes) a step: their high bytes are zero. Each step reads its bytes before it writes, and writes
// half as many, so the gap between `out` and `in` only grows. Returns the first byte not read.
template <bool kBigEndian>
const char* decode_ascii_run(const char* in, const char* in_end, char*& out) {
  if constexpr (std::endian::native != std::endian::little) return in;
  // Each unit's high byte, and the top bit of its low byte.
  constexpr std::uint64_t kNotAscii = kBigEndian ? 0x80FF'80FF'80FF'80FFu : 0xFF80'FF80'FF80'FF80u;
  char* to = out;
  for (; in_end - in >= 16; in += 16, to += 8) {
    std::uint64_t low, high;
    std::memcpy(&low, in, 8);
    std::memcpy(&high, in + 8, 8);
    if (((low | high) & kNotAscii) != 0) break;
    if constexpr (kBigEndian) {  // the low bytes to the even places
      low >>= 8;
      high >>= 8;
    }
    const std::uint64_t ascii = packed_ascii(low) | std::uint64_t{packed_ascii(high)} << 32;
    std::memcpy(to, &ascii, 8);
  }
  out = to;
  return in;
}

}  // namespace

const char* decode_utf16(Utf16Decoder& decoder, const char* in, const char* in_end, char*& out) {
  while (in != in_end && in - out >= kUtf16Gap) {
    // Runs of ASCII, when no half unit or surrogate waits before them.
    if (!decoder.has_odd_byte && decoder.high == 0) {
      in = decoder.big_endian ? decode_ascii_run<true>(in, in_end, out)
                              : decode_ascii_run<false>(in, in_end, out);
      if (in == in_end) break;
    }
    const auto first = static_cast<unsigned char>(*in);
    if (decoder.has_odd_byte) {
      decoder.has_odd_byte = false;
      put_unit(decoder, unit_of(decoder, decoder.odd_byte, first), out);
      ++in;
    } else if (in_end - in < 2) {
      decoder.has_odd_byte = true;
      decoder.odd_byte = first;
      ++in;
    } else {
      put_unit(decoder, unit_of(decoder, first, static_cast<unsigned char>(in[1])), out);
      in += 2;
    }
  }
  return in;
}

void finish_utf16(Utf16Decoder& decoder, char*& out) {
  if (decoder.high != 0 || decoder.has_odd_byte) put_utf8(kReplacement, out);
  decoder.high = 0;
  decoder.has_odd_byte = false;
}

}  // namespace quillon
