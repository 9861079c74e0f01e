/*
 * Cuts fields off the front of a line by moving string views, without copying a byte: a run of no
 * bytes fails and leaves both views as they were, and a field stays valid only as long as the
 * line's own bytes.
 */
#include "reader/patterns.h"

#include <cstddef>
#include <cstring>

namespace quillon {

namespace {

// Moves the first `length` bytes of `rest` into `field`; refuses an empty run.
bool take(std::string_view& rest, std::size_t length, std::string_view& field) {
  if (length == 0) return false;
  field = rest.substr(0, length);
  rest.remove_prefix(length);
  return true;
}

}  // namespace

bool scan_word(std::string_view& rest, std::string_view& field) {
  std::size_t start = 0;
  while (start < rest.size() && is_white_space(rest[start])) ++start;
  std::size_t end = start;
  while (end < rest.size() && !is_white_space(rest[end])) ++end;
  if (end == start) return false;
  field = rest.substr(start, end - start);
  // The skipped white space goes too: "  ab c" gives start 2 and end 4, so `rest` becomes " c".
  rest.remove_prefix(end);
  return true;
}

bool scan_run(std::string_view& rest, const ByteSet& set, std::string_view& field) {
  std::size_t length = 0;
  while (length < rest.size() && set[static_cast<unsigned char>(rest[length])]) ++length;
  return take(rest, length, field);
}

bool scan_up_to(std::string_view& rest, char stop, std::string_view& field) {
  // An empty view may hold a null pointer, which memchr must not get.
  if (rest.empty()) return false;
  const void* found = std::memchr(rest.data(), stop, rest.size());
  std::size_t length =
      found ? static_cast<std::size_t>(static_cast<const char*>(found) - rest.data()) : rest.size();
  return take(rest, length, field);
}

}  // namespace quillon
