#pragma once

// Reference conversions between UTF-8 and UTF-16 for the tests and the fuzzer, written apart from
// the program's own decoder and as plainly as possible, one code unit at a time, to check it.

#include <string>
#include <string_view>

namespace quillon_test {

/// `bytes` (UTF-16 without its mark) decoded to UTF-8: an unpaired surrogate becomes U+FFFD and
/// the unit after an unpaired high surrogate is decoded on its own; a final odd byte becomes
/// U+FFFD, one U+FFFD in all with a final high surrogate before it.
std::string utf16_to_utf8(std::string_view bytes, bool big_endian);

/// `text` (UTF-8; any byte that does not start a valid sequence stands for itself, as a unit of
/// its own value) as UTF-16 after its byte-order mark.
std::string utf8_to_utf16(std::string_view text, bool big_endian);

}  // namespace quillon_test
