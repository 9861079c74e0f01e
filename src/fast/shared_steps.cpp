/*
 * Commits written output before asking for more room, and searches a bounded run of lines for a
 * tab.
 */
#include "fast/shared_steps.h"

#include <cstring>

namespace quillon {

OutputRoom next_room(OutputWriter& out, char* to, std::size_t bytes) {
  commit_output(out, to);
  return output_room(out, bytes);
}

bool holds_tab(const char* at, const char* text_end, int lines) {
  const char* end = at;
  for (; lines > 0 && end != text_end; --lines) {
    const auto* lf = static_cast<const char*>(std::memchr(end, '\n', text_end - end));
    // An unterminated last line ends at text_end, which also stops the loop.
    end = lf != nullptr ? lf + 1 : text_end;
  }
  return std::memchr(at, '\t', end - at) != nullptr;
}

}  // namespace quillon
