#pragma once

#include <cstddef>
#include <string_view>

namespace quillon {

/// Removes the spaces (0x20 only) around `text` and empties a result shorter than two bytes.
/// Tabs, CR, LF and every other byte are kept as text. Inline: it runs on every field.
inline void trim_spaces(std::string_view& text) {
  std::size_t begin = 0;
  std::size_t end = text.size();
  while (begin < end && text[begin] == ' ') ++begin;
  while (end > begin && text[end - 1] == ' ') --end;
  // A single byte left over is not worth keeping: the threshold is two bytes. An emptied text
  // stays where it was, so that it still points into its line.
  text = std::string_view(text.data() + begin, end - begin >= 2 ? end - begin : 0);
}

}  // namespace quillon
