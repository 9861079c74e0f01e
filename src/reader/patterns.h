#pragma once

// The field matchers the layouts cut lines with. Each one mirrors one conversion of formatted
// input and follows the same contract: it takes a run of at least one byte from the front of
// `rest`, stores that run in `field` and advances `rest` past it; when it cannot take a single
// byte it returns false and leaves both `rest` and `field` untouched, which ends the scan.

#include <array>
#include <string_view>

namespace quillon {

/// A fixed set of bytes, indexed by the byte's unsigned value.
using ByteSet = std::array<bool, 256>;

/// The set holding exactly the bytes of `members`.
constexpr ByteSet byte_set(std::string_view members) {
  ByteSet set{};
  for (char c : members) set[static_cast<unsigned char>(c)] = true;
  return set;
}

/// The white space of the word conversion: tab, LF, VT, FF, CR and space. No locale applies.
inline constexpr ByteSet kWhiteSpace = byte_set("\t\n\v\f\r ");

inline bool is_white_space(char c) {
  return kWhiteSpace[static_cast<unsigned char>(c)];
}

/// "%s": skips white space, then takes a run of bytes that are not white space.
bool scan_word(std::string_view& rest, std::string_view& field);

/// "%[...]": takes a run of bytes that are all in `set`. Nothing is skipped first.
bool scan_run(std::string_view& rest, const ByteSet& set, std::string_view& field);

/// "%[^x]": takes a run of bytes up to, not including, the first `stop` (or to the end).
bool scan_up_to(std::string_view& rest, char stop, std::string_view& field);

}  // namespace quillon
