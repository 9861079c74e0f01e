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

// Whether the list's byte order is not the processor's: its units then load with their bytes
// swapped.
constexpr bool swapped(bool big_endian) {
  return big_endian != (std::endian::native == std::endian::big);
}

// The code unit whose two bytes are at `at`.
template <bool kSwapped>
std::uint16_t load_unit(const char* at) {
  std::uint16_t unit;
  std::memcpy(&unit, at, 2);
  return kSwapped ? static_cast<std::uint16_t>(unit >> 8 | unit << 8) : unit;
}

// Whether `unit` is a high or a low surrogate, and whether any of `units` is.
bool is_surrogate(unsigned unit) {
  return (unit & 0xF800) == 0xD800;
}
template <std::size_t kCount>
bool has_surrogate(const std::uint16_t (&units)[kCount]) {
  bool surrogate = false;
  for (const unsigned unit : units) surrogate |= is_surrogate(unit);
  return surrogate;
}

// One unit that is no surrogate as one to three bytes of UTF-8, written as three bytes whatever
// it takes: the bytes past its own are written over by what comes next, or left beyond the text.
void put_plain(unsigned unit, char*& out) {
  const bool two = unit >= 0x80;
  const bool three = unit >= 0x800;
  const unsigned last = 0x80 | (unit & 0x3F);
  out[0] = static_cast<char>(three ? 0xE0 | unit >> 12 : two ? 0xC0 | unit >> 6 : unit);
  out[1] = static_cast<char>(three ? 0x80 | ((unit >> 6) & 0x3F) : last);
  out[2] = static_cast<char>(last);
  out += 1 + two + three;
}

// Decodes the run of units below 0x80 at `in`, kStep units a step, and returns the first byte not
// read. Each step reads its bytes before it writes, and writes half as many.
template <bool kSwapped, int kStep>
const char* decode_ascii(const char* in, const char* in_end, char*& to) {
  // Each unit's high byte, and the top bit of its low byte, in a word of four units as it loads.
  constexpr std::uint64_t kNotAscii = kSwapped ? 0x80FF'80FF'80FF'80FFu : 0xFF80'FF80'FF80'FF80u;
  // The units' low bytes are gathered in an array of their own before they go to `to`, which may
  // lie among the bytes read: so they are gathered many at a time.
  constexpr int kPart = kStep < 16 ? kStep : 16;
  while (in_end - in >= 2 * kStep) {
    std::uint64_t any = 0;
    for (int i = 0; i < kStep / 4; ++i) {
      std::uint64_t word;
      std::memcpy(&word, in + 8 * i, 8);
      any |= word;
    }
    if ((any & kNotAscii) != 0) break;
    for (int part = 0; part < kStep; part += kPart) {
      unsigned char ascii[kPart];
      for (int i = 0; i < kPart; ++i) {
        std::uint16_t unit;
        std::memcpy(&unit, in + 2 * (part + i), 2);
        ascii[i] = static_cast<unsigned char>(kSwapped ? unit >> 8 : unit);
      }
      std::memcpy(to + part, ascii, kPart);
    }
    in += 2 * kStep;
    to += kStep;
  }
  return in;
}

// The units a step of the wide decoding reads: many below 0x80, the common case in a list, and
// fewer when others are among them.
constexpr int kAsciiUnits = 64;
constexpr int kUnits = 8;

// Four units below 0x800, each in its own 16 bits of `word` (the first lowest), as one or two
// bytes of UTF-8 each, two always written.
void put_two_byte_lanes(std::uint64_t word, char*& to) {
  constexpr std::uint64_t kLanes = 0x0001'0001'0001'0001u;
  // Each lane's UTF-8 pair, lead byte lowest: 110xxxxx 10xxxxxx.
  const std::uint64_t pairs =
      0x80C0 * kLanes | ((word >> 6) & 0x1F * kLanes) | ((word & 0x3F * kLanes) << 8);
  // 1 in each lane of a unit of 0x80 or more (units are below 0x800, so nothing carries).
  const std::uint64_t two = ((word + 0x0780 * kLanes) >> 11) & kLanes;
  std::uint64_t bytes = word ^ ((word ^ pairs) & (two * 0xFFFF));
  std::uint64_t lengths = two + kLanes;
  for (int i = 0; i < 4; ++i) {
    const auto pair = static_cast<std::uint16_t>(bytes);
    std::memcpy(to, &pair, 2);
    to += lengths & 3;
    bytes >>= 16;
    lengths >>= 16;
  }
}

// Decodes the run of units that are no surrogates at `in`, many a step: kAsciiUnits at once while
// they are below 0x80, the common case in a list, else kUnits at once. Each step reads all its
// bytes before it writes. Units below 0x800 take at most as many bytes in UTF-8 as in UTF-16, so
// a step of them only widens the gap between `out` and `in`; a step of larger units (three bytes
// each) needs the gap to stay kUtf16Gap before each of them, as the units one by one would. Stops
// at a surrogate, where the gap runs out, or where fewer than kUnits units are left; returns the
// first byte not read.
template <bool kSwapped>
const char* decode_plain(const char* in, const char* in_end, char*& out) {
  char* to = out;
  for (;;) {
    in = decode_ascii<kSwapped, kAsciiUnits>(in, in_end, to);
    // What is left of a long step that was not all ASCII, in short steps.
    const char* const long_step_end = in_end - in > 2 * kAsciiUnits ? in + 2 * kAsciiUnits : in_end;
    in = decode_ascii<kSwapped, kUnits>(in, long_step_end, to);
    if (in_end - in < 2 * kUnits) break;
    std::uint16_t units[kUnits];
    unsigned any = 0;
    for (int i = 0; i < kUnits; ++i) {
      units[i] = load_unit<kSwapped>(in + 2 * i);
      any |= units[i];
    }
    if (any < 0x80) {
      // ASCII past what was left of a long step.
      for (int i = 0; i < kUnits; ++i) to[i] = static_cast<char>(units[i]);
      to += kUnits;
    } else if (any < 0x800) {
      // One or two bytes each, two always written, which stays within the bytes read: four units
      // at a time where the processor loads words little-endian (each unit in its own 16 bits).
      if constexpr (std::endian::native == std::endian::little) {
        std::uint64_t words[2];
        std::memcpy(words, units, sizeof units);
        put_two_byte_lanes(words[0], to);
        put_two_byte_lanes(words[1], to);
      } else {
        for (const unsigned unit : units) put_plain(unit, to);
      }
    } else if (in - to >= kUtf16Gap + kUnits - 1 && !has_surrogate(units)) {
      // Each unit narrows the gap by one byte at most.
      for (const unsigned unit : units) put_plain(unit, to);
    } else {
      // One by one up to the first surrogate, or until the gap runs out.
      for (const unsigned unit : units) {
        if (is_surrogate(unit) || in - to < kUtf16Gap) break;
        put_plain(unit, to);
        in += 2;
      }
      break;
    }
    in += 2 * kUnits;
    // Three-byte units may have brought `out` within the gap.
    if (in - to < kUtf16Gap) break;
  }
  out = to;
  return in;
}

}  // namespace

const char* decode_utf16(Utf16Decoder& decoder, const char* in, const char* in_end, char*& out) {
  while (in < in_end && in - out >= kUtf16Gap) {
    // Runs of units that are no surrogates, when no half unit or surrogate waits before them.
    if (!decoder.has_odd_byte && decoder.high == 0) {
      in = swapped(decoder.big_endian) ? decode_plain<true>(in, in_end, out)
                                       : decode_plain<false>(in, in_end, out);
      if (in >= in_end || in - out < kUtf16Gap) break;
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
