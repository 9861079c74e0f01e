#pragma once

// The output layout: the tag, a comma, the description in double quotes, CR LF.

#include <cstddef>
#include <cstring>
#include <string_view>

#include "reader/area_record.h"

namespace quillon {

/// The bytes of an output line besides its fields: the comma, the two quotes and CR LF.
inline constexpr std::size_t kOutputLineFrame = 5;

/// The longest output line: a tag and a description of up to a line each, and the frame. The
/// buffer holds at least one such line, so a record is copied in one go.
inline constexpr std::size_t kLongestOutputLine = 2 * kLineLimit + kOutputLineFrame;

/// Writes the output line of a record at `to`, its fields copied by `copy(to, field)`, which
/// returns the end of the copy; returns the end of the line. The one place that knows the output
/// layout: write_record and the fast way each copy fields their own way. With kPadded, the
/// line may be followed by a byte written over later, and the frame goes in four-byte stores.
template <bool kPadded = false, class CopyField>
char* put_output_line(char* to, std::string_view tag, std::string_view description,
                      CopyField&& copy) {
  to = copy(to, tag);
  std::memcpy(to, ",\"\0\0", kPadded ? 4 : 2);
  to = copy(to + 2, description);
  std::memcpy(to, "\"\r\n", kPadded ? 4 : 3);
  return to + 3;
}

}  // namespace quillon
