#pragma once

#include <string_view>

namespace quillon {

/// Removes the spaces (0x20 only) around `text` and empties a result shorter than two bytes.
/// Tabs, CR, LF and every other byte are kept as text.
void trim_spaces(std::string_view& text);

}  // namespace quillon
