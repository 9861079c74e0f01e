#pragma once

// The field matchers the layouts cut lines with. Each one mirrors one conversion of formatted
// input and follows the same contract: it takes a run of at least one byte from the front of
// `rest`, stores that run in `field` and advances `rest` past it; when it cannot take a single
// byte it returns false and leaves both `rest` and `field` untouched, which ends the scan.
//
// They run several times on every line, so they are defined here, to be inlined where they are
// used with their byte sets known.

#include <array>
#include <bit>
#include <cassert>
#include <cstddef>
#include <cstdint>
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
  field = std::string_view(rest.data(), length);
  rest.remove_prefix(length);
  return true;
}

/// The first byte from `from` on that may be white space: every byte before it is above 0x20.
/// Looks at eight bytes at a time where it can, since words are the longest byte-wise scans.
inline const char* skip_above_space(const char* from, const char* end) {
  if constexpr (std::endian::native == std::endian::little) {
    constexpr std::uint64_t kOnes = 0x0101010101010101u;
    while (end - from >= 8) {
      std::uint64_t bytes;
      std::memcpy(&bytes, from, 8);
      // Marks the bytes below 0x21; the lowest mark is always a true one.
      const std::uint64_t low = (bytes - 0x21 * kOnes) & ~bytes & (0x80 * kOnes);
      if (low != 0) return from + std::countr_zero(low) / 8;
      from += 8;
    }
  }
  return from;
}

/// Drops the white space at the front of `rest`.
inline void skip_white_space(std::string_view& rest) {
  std::size_t at = 0;
  while (at < rest.size() && is_white_space(rest[at])) ++at;
  rest.remove_prefix(at);
}

/// "%s": skips white space, then takes a run of bytes that are not white space.
inline bool scan_word(std::string_view& rest, std::string_view& field) {
  std::string_view word = rest;
  skip_white_space(word);
  const char* const end = word.data() + word.size();
  const char* const start = word.data();
  const char* stop = skip_above_space(start, end);
  while (stop != end && !is_white_space(*stop)) ++stop;
  if (stop == start) return false;
  field = std::string_view(start, static_cast<std::size_t>(stop - start));
  rest = std::string_view(stop, static_cast<std::size_t>(end - stop));
  return true;
}

/// "%[...]": takes a run of bytes that are all in `set`. Nothing is skipped first.
inline bool scan_run(std::string_view& rest, const ByteSet& set, std::string_view& field) {
  const char* const end = rest.data() + rest.size();
  const char* stop = rest.data();
  while (stop != end && set[static_cast<unsigned char>(*stop)]) ++stop;
  return take_run(rest, static_cast<std::size_t>(stop - rest.data()), field);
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
  const bool has_newline = !text.empty() && text.back() == '\n';
  return std::string_view(text.data(), text.size() - (has_newline ? 1 : 0));
}

/// "%[^\n]" on (the rest of) a line: takes all of it but a final LF.
inline bool scan_to_line_end(std::string_view& rest, std::string_view& field) {
  return take_run(rest, without_newline(rest).size(), field);
}

}  // namespace quillon
