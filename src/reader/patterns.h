#pragma once

// The field matchers the layouts cut lines with. Each one mirrors one conversion of formatted
// input and follows the same contract: it takes a run of at least one byte from the front of
// `rest`, stores that run in `field` and advances `rest` past it; when it cannot take a single
// byte it returns false and leaves both `rest` and `field` untouched, which ends the scan.
//
// They run several times on every line, so they are defined here, to be inlined where they are
// used with their byte sets known.

#include <array>
#include <cassert>
#include <cstddef>
#include <cstring>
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
  // Every white-space byte is at most 0x20; most bytes of a line are above it.
  const auto byte = static_cast<unsigned char>(c);
  return byte <= 0x20 && kWhiteSpace[byte];
}

/// Moves the first `length` bytes of `rest` into `field`; refuses an empty run.
inline bool take_run(std::string_view& rest, std::size_t length, std::string_view& field) {
  if (length == 0) return false;
  field = rest.substr(0, length);
  rest.remove_prefix(length);
  return true;
}

/// "%s": skips white space, then takes a run of bytes that are not white space.
inline bool scan_word(std::string_view& rest, std::string_view& field) {
  std::size_t start = 0;
  while (start < rest.size() && is_white_space(rest[start])) ++start;
  std::size_t end = start;
  while (end < rest.size() && !is_white_space(rest[end])) ++end;
  if (end == start) return false;
  field = rest.substr(start, end - start);
  rest.remove_prefix(end);
  return true;
}

/// "%[...]": takes a run of bytes that are all in `set`. Nothing is skipped first.
inline bool scan_run(std::string_view& rest, const ByteSet& set, std::string_view& field) {
  std::size_t length = 0;
  while (length < rest.size() && set[static_cast<unsigned char>(rest[length])]) ++length;
  return take_run(rest, length, field);
}

/// "%[^x]": takes a run of bytes up to, not including, the first `stop` (or to the end).
inline bool scan_up_to(std::string_view& rest, char stop, std::string_view& field) {
  if (rest.empty()) return false;
  const void* found = std::memchr(rest.data(), stop, rest.size());
  const std::size_t length =
      found ? static_cast<std::size_t>(static_cast<const char*>(found) - rest.data()) : rest.size();
  return take_run(rest, length, field);
}

// The line source ends a line at its first LF, so the only LF a line or a piece of one can hold
// is its last byte. The two helpers below rely on that and do not search.

/// `text`, a line or the end of one, cut at its LF.
inline std::string_view without_newline(std::string_view text) {
  assert(text.find('\n') >= text.size() - 1);
  return !text.empty() && text.back() == '\n' ? text.substr(0, text.size() - 1) : text;
}

/// "%[^\n]" on (the rest of) a line: takes all of it but a final LF.
inline bool scan_to_line_end(std::string_view& rest, std::string_view& field) {
  return take_run(rest, without_newline(rest).size(), field);
}

}  // namespace quillon
