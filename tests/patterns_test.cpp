/*
 * Checks three matchers that cut a field off the front of a text. Each case goes through one
 * helper, which runs the matcher on its own views and folds the result, the field and the
 * remaining text into one string to compare. The helper also holds every matcher to one rule: a
 * failed match changes neither view.
 */
#include "reader/patterns.h"

#include <gtest/gtest.h>

#include <string>
#include <string_view>

namespace {

using quillon::byte_set;
using quillon::ByteSet;

// What one matcher made of `input`: "field|rest" when it took a run, "stop|rest" when it did not.
template <typename Matcher>
std::string apply(std::string_view input, Matcher matcher) {
  std::string_view rest = input;
  // A marker value, so that a matcher writing to the field before it fails is caught.
  std::string_view field = "untouched";
  const bool took = matcher(rest, field);
  if (!took) {
    EXPECT_EQ(field, "untouched");
    EXPECT_EQ(rest, input);
    return "stop|" + std::string(rest);
  }
  return std::string(field) + "|" + std::string(rest);
}

struct PatternCase {
  std::string_view input;
  std::string_view expected;
};

TEST(ScanWord, SkipsWhiteSpaceThenTakesAWord) {
  // With only spaces, the skipped white space must be given back: "   " yields "stop|   ", not
  // "stop|".
  const PatternCase cases[] = {
      {"tag rest", "tag| rest"},     {" \t\v\f\r\ntag\n", "tag|\n"},
      {"\xB0\xB1 x", "\xB0\xB1| x"},  // high bytes are not white space
      {"   ", "stop|   "},           {"", "stop|"},
  };
  for (const PatternCase& c : cases) {
    EXPECT_EQ(apply(c.input, quillon::scan_word), c.expected) << "[" << c.input << "]";
  }
}

TEST(ScanRun, TakesOnlyListedBytesAndSkipsNothing) {
  // Being static, it can be used in the lambda below without a capture.
  static constexpr ByteSet kDotsAndSpaces = byte_set(" .");
  const PatternCase cases[] = {
      {" .. .desc", " .. .|desc"},
      {"\t.", "stop|\t."},
      {"", "stop|"},
  };
  for (const PatternCase& c : cases) {
    auto matcher = [](std::string_view& rest, std::string_view& field) {
      return quillon::scan_run(rest, kDotsAndSpaces, field);
    };
    EXPECT_EQ(apply(c.input, matcher), c.expected) << "[" << c.input << "]";
  }
}

TEST(ScanUpTo, TakesEverythingBeforeTheStopByte) {
  // The stop byte stays in the rest; without one the whole text is taken, but an empty run counts
  // as a failure.
  const PatternCase cases[] = {
      {"tag\"rest", "tag|\"rest"},
      {"no stop at all", "no stop at all|"},
      {"\"at once", "stop|\"at once"},
      {"", "stop|"},
  };
  for (const PatternCase& c : cases) {
    auto matcher = [](std::string_view& rest, std::string_view& field) {
      return quillon::scan_up_to(rest, '"', field);
    };
    EXPECT_EQ(apply(c.input, matcher), c.expected) << "[" << c.input << "]";
  }
}

}  // namespace
