#include "text/trim_spaces.h"

#include <cstddef>

namespace quillon {

void trim_spaces(std::string_view& text) {
  std::size_t begin = 0;
  std::size_t end = text.size();
  while (begin < end && text[begin] == ' ') ++begin;
  while (end > begin && text[end - 1] == ' ') --end;
  // A single byte left over is not worth keeping: the threshold is two bytes.
  text = end - begin >= 2 ? text.substr(begin, end - begin) : std::string_view{};
}

}  // namespace quillon
