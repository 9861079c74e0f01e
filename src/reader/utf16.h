#pragma once

// Lists saved as UTF-16 (with a byte-order mark, or known without one by the line source) are
// decoded to UTF-8 as they are read, before the text-mode rules apply. Each unpaired surrogate
// becomes U+FFFD, and the code unit after an unpaired high surrogate is decoded on its own; what
// is left at the end of the input (an odd byte, a high surrogate, or both) becomes one U+FFFD.

#include <cstdint>

namespace quillon {

struct Utf16Decoder {
  bool big_endian = false;
  /// A high surrogate waiting for the unit after it, or 0.
  std::uint16_t high = 0;
  /// The first byte of a code unit whose second byte has not been read yet.
  bool has_odd_byte = false;
  unsigned char odd_byte = 0;
};

/// The gap decode_utf16 keeps between the text it writes and the next byte it reads: one step
/// reads as little as one byte (the second half of a unit split between two calls) and writes as
/// much as six (U+FFFD for a high surrogate left unpaired, then the unit after it).
inline constexpr long kUtf16Gap = 5;

/// Decodes the bytes [in, in_end) to UTF-8 at `out`, which may lie before `in` in the same
/// buffer: writing never overtakes reading, so decoding stops early once `out` comes within
/// kUtf16Gap bytes of the next byte to read. Advances `out`; returns the first byte not read. The
/// bytes from the new `out` up to that byte may have been written over.
const char* decode_utf16(Utf16Decoder& decoder, const char* in, const char* in_end, char*& out);

/// Writes what the decoder still holds at the end of the input, as one U+FFFD (at most 3 bytes).
void finish_utf16(Utf16Decoder& decoder, char*& out);

}  // namespace quillon
