#include "text/trim_spaces.h"

#include <gtest/gtest.h>

#include <string_view>

namespace {

struct TrimCase {
  std::string_view input;
  std::string_view expected;
};

TEST(TrimSpaces, Table) {
  const TrimCase cases[] = {
      {"", ""},
      {"    ", ""},
      {"x", ""},  // one byte is too short to keep
      {"  x  ", ""},
      {"xy", "xy"},
      {"  xy ", "xy"},
      {"one  two ", "one  two"},  // inner spaces stay
      {"\tab", "\tab"},           // only 0x20 is a space
      {"ab\n", "ab\n"},
      {"ab\n ", "ab\n"},  // the space after the LF goes, the LF stays
      {" \n", ""},        // a lone LF is one byte
      {"\xE9\xE9", "\xE9\xE9"},
  };
  for (const TrimCase& c : cases) {
    std::string_view text = c.input;
    quillon::trim_spaces(text);
    EXPECT_EQ(text, c.expected) << "input: [" << c.input << "]";
  }
}

}  // namespace
