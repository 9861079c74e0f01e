/*
 * Converts whole strings between UTF-16 and UTF-8, with no state kept between calls. Code units or
 * byte sequences become code points, surrogate pairs are joined or split on the way, and two local
 * helpers append the result byte by byte. Neither direction reports an error: malformed input
 * turns into replacement characters one way and into single units the other.
 */
#include "support/encodings.h"

#include <vector>

namespace quillon_test {

namespace {

void append_utf8(std::string& out, char32_t code) {
  if (code < 0x80) {
    out += static_cast<char>(code);
  } else if (code < 0x800) {
    // U+00E9 gives 0xC0 | 3 = 0xC3, then 0x80 | 0x29 = 0xA9.
    out += static_cast<char>(0xC0 | (code >> 6));
    out += static_cast<char>(0x80 | (code & 0x3F));
  } else if (code < 0x10000) {
    out += static_cast<char>(0xE0 | (code >> 12));
    out += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (code & 0x3F));
  } else {
    out += static_cast<char>(0xF0 | (code >> 18));
    out += static_cast<char>(0x80 | ((code >> 12) & 0x3F));
    out += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (code & 0x3F));
  }
}

void append_unit(std::string& out, unsigned unit, bool big_endian) {
  const char high = static_cast<char>(unit >> 8);
  const char low = static_cast<char>(unit & 0xFF);
  out += big_endian ? high : low;
  out += big_endian ? low : high;
}

}  // namespace

std::string utf16_to_utf8(std::string_view bytes, bool big_endian) {
  std::vector<unsigned> units;
  // Stops before a final odd byte, which has no partner; `odd` accounts for it after the loop.
  for (std::size_t at = 0; at + 1 < bytes.size(); at += 2) {
    const auto a = static_cast<unsigned char>(bytes[at]);
    const auto b = static_cast<unsigned char>(bytes[at + 1]);
    units.push_back(big_endian ? a << 8 | b : b << 8 | a);
  }
  const bool odd = bytes.size() % 2 == 1;
  std::string out;
  for (std::size_t i = 0; i < units.size(); ++i) {
    const unsigned unit = units[i];
    if (unit >= 0xD800 && unit <= 0xDBFF) {
      if (i + 1 < units.size() && units[i + 1] >= 0xDC00 && units[i + 1] <= 0xDFFF) {
        // 0xD83D 0xDE00 gives 0x10000 + 0xF400 + 0x200 = U+1F600. The extra step passes over the
        // low unit used here.
        append_utf8(out, 0x10000 + ((unit - 0xD800) << 10) + (units[i + 1] - 0xDC00));
        ++i;
      } else if (i + 1 == units.size() && odd) {
        break;  // with the odd byte after it, one U+FFFD below
      } else {
        append_utf8(out, 0xFFFD);
      }
    } else if (unit >= 0xDC00 && unit <= 0xDFFF) {
      append_utf8(out, 0xFFFD);
    } else {
      append_utf8(out, unit);
    }
  }
  if (odd) append_utf8(out, 0xFFFD);
  return out;
}

std::string utf8_to_utf16(std::string_view text, bool big_endian) {
  std::string out;
  append_unit(out, 0xFEFF, big_endian);
  for (std::size_t at = 0; at < text.size();) {
    const auto lead = static_cast<unsigned char>(text[at]);
    const std::size_t length = lead >= 0xF0 ? 4 : lead >= 0xE0 ? 3 : lead >= 0xC0 ? 2 : 1;
    char32_t code = lead;
    // 0xC0 and 0xC1 could only spell codes below 0x80, and leads above 0xF4 only codes past
    // U+10FFFF. The length test keeps the loop below inside `text`.
    bool valid = lead < 0x80 || (lead >= 0xC2 && lead <= 0xF4 && at + length <= text.size());
    if (valid && length > 1) {
      // The mask keeps the lead's payload bits: 0xE2 0x82 0xAC runs through 0x2 and 0x82 to
      // 0x20AC.
      code = lead & (0x7F >> length);
      for (std::size_t k = 1; k < length; ++k) {
        const auto next = static_cast<unsigned char>(text[at + k]);
        valid = valid && (next & 0xC0) == 0x80;
        code = code << 6 | (next & 0x3F);
      }
    }
    if (!valid) {
      // Only one byte is passed over, so those after it are tried afresh: 0xE9 then 'a' gives
      // 0x00E9 and 0x0061.
      append_unit(out, lead, big_endian);
      ++at;
      continue;
    }
    if (code >= 0x10000) {
      append_unit(out, 0xD800 + ((code - 0x10000) >> 10), big_endian);
      append_unit(out, 0xDC00 + ((code - 0x10000) & 0x3FF), big_endian);
    } else {
      append_unit(out, code, big_endian);
    }
    at += length;
  }
  return out;
}

}  // namespace quillon_test
