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

// Four code units below 0x80 at once, the common case in a list: their high bytes are zero.
// Returns false, having written nothing, when the eight bytes at `in` are not four such units.
bool put_four_ascii(const Utf16Decoder& decoder, const char* in, char*& out) {
  if constexpr (std::endian::native != std::endian::little) return false;
  std::uint64_t bytes;
  std::memcpy(&bytes, in, 8);
  // Each unit's high byte zero, and the top bit of its low byte.
  const std::uint64_t not_ascii =
      decoder.big_endian ? 0x80FF'80FF'80FF'80FFu : 0xFF80'FF80'FF80'FF80u;
  if ((bytes & not_ascii) != 0) return false;
  if (decoder.big_endian) bytes >>= 8;  // the low bytes to the even places
  const std::uint32_t ascii =
      static_cast<std::uint32_t>((bytes & 0xFF) | ((bytes >> 8) & 0xFF00) |
                                 ((bytes >> 16) & 0xFF0000) | ((bytes >> 24) & 0xFF000000));
  std::memcpy(out, &ascii, 4);
  out += 4;
  return true;
}

}  // namespace

const char* decode_utf16(Utf16Decoder& decoder, const char* in, const char* in_end, char*& out) {
  while (in != in_end && in - out >= kUtf16Gap) {
    const auto first = static_cast<unsigned char>(*in);
    if (decoder.has_odd_byte) {
      decoder.has_odd_byte = false;
      put_unit(decoder, unit_of(decoder, decoder.odd_byte, first), out);
      ++in;
    } else if (in_end - in < 2) {
      decoder.has_odd_byte = true;
      decoder.odd_byte = first;
      ++in;
    } else if (decoder.high == 0 && in_end - in >= 8 && put_four_ascii(decoder, in, out)) {
      in += 8;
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
