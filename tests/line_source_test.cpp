#include "reader/line_source.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/encodings.h"
#include "support/memory_io.h"

namespace {

using quillon::LineSource;
using quillon::LineStatus;
using quillon_test::MemorySource;

struct Lines {
  std::vector<std::string> lines;
  LineStatus end;
  std::int64_t line_counter;
};

// Every line the source hands out until it stops, read `block_size` bytes at a time.
Lines read_lines(LineSource& source) {
  Lines result;
  std::string_view line;
  LineStatus status;
  while ((status = quillon::next_input_line(source, line)) == LineStatus::Line) {
    result.lines.emplace_back(line);
  }
  result.end = status;
  result.line_counter = source.line_counter;
  return result;
}

Lines read_lines(MemorySource memory, std::size_t block_size) {
  std::vector<char> buffer(quillon::line_source_buffer_size(block_size));
  LineSource source;
  quillon_test::open_memory_lines(source, memory, buffer);
  return read_lines(source);
}

struct LineCase {
  const char* name;
  std::string input;
  std::vector<std::string> lines;
};

std::string repeat(char byte, std::size_t count) {
  return std::string(count, byte);
}

TEST(LineSource, TextModeRulesAndLineLimit) {
  using namespace std::string_literals;
  const LineCase cases[] = {
      {"empty input", "", {}},
      {"last line without LF", "ab\ncd", {"ab\n", "cd"}},
      {"CR LF becomes LF", "ab\r\ncd\r\n", {"ab\n", "cd\n"}},
      {"lone CR stays", "a\rb\n\r\r\nc\r", {"a\rb\n", "\r\n", "c\r"}},
      {"empty lines", "\n\r\n\n", {"\n", "\n", "\n"}},
      {"0x1A ends the input",
       "ab\ncd\x1A"
       "ef\ngh\n",
       {"ab\n", "cd"}},
      {"0x1A first",
       "\x1A"
       "ab\n",
       {}},
      {"0x1A between CR and LF", "ab\r\x1A\n", {"ab\r"}},
      {"zero byte ends the text", "ab\0cd\nef\n"s, {"ab", "ef\n"}},
      {"zero byte first", "\0abc\r\n"s, {""}},
      {"998 bytes then LF", repeat('x', 998) + "\n", {repeat('x', 998), "\n"}},
      {"997 bytes then LF", repeat('x', 997) + "\n", {repeat('x', 997) + "\n"}},
      {"997 bytes then CR LF", repeat('x', 997) + "\r\n", {repeat('x', 997) + "\n"}},
      {"998 bytes then CR LF", repeat('x', 998) + "\r\n", {repeat('x', 998), "\n"}},
      {"1000 bytes", repeat('x', 1000) + "\n", {repeat('x', 998), "xx\n"}},
      {"long line without LF", repeat('y', 2000), {repeat('y', 998), repeat('y', 998), "yyyy"}},
      {"CR at the limit", repeat('x', 997) + "\r" + "z\n", {repeat('x', 997) + "\r", "z\n"}},
      {"zero byte in a long line", "a\0"s + repeat('x', 1000) + "\n", {"a", "xxxx\n"}},
  };
  for (const LineCase& c : cases) {
    for (std::size_t block_size : {1, 2, 3, 7, 1000, 65536}) {
      const Lines got = read_lines({c.input}, block_size);
      EXPECT_EQ(got.lines, c.lines) << c.name << ", blocks of " << block_size;
      EXPECT_EQ(got.end, LineStatus::EndOfInput) << c.name;
      // Every read counts, the one that found the end too.
      EXPECT_EQ(got.line_counter, static_cast<std::int64_t>(c.lines.size()) + 1) << c.name;
    }
    // A pipe may hand over a byte at a time, whatever was asked for.
    const Lines got = read_lines({.bytes = c.input, .most_per_read = 1}, 65536);
    EXPECT_EQ(got.lines, c.lines) << c.name << ", one byte a read";
    // Saved with a byte-order mark, as UTF-8 or UTF-16 either way round, the list gives the same
    // lines: the rules apply to the decoded bytes.
    const std::string twins[] = {"\xEF\xBB\xBF" + c.input,
                                 quillon_test::utf8_to_utf16(c.input, false),
                                 quillon_test::utf8_to_utf16(c.input, true)};
    for (const std::string& twin : twins) {
      for (std::size_t block_size : {1, 2, 3, 5, 65536}) {
        const Lines decoded = read_lines({.bytes = twin}, block_size);
        EXPECT_EQ(decoded.lines, c.lines) << c.name << " with a mark " << std::hex
                                          << (twin[0] & 0xFF) << ", blocks of " << block_size;
        EXPECT_EQ(decoded.line_counter, static_cast<std::int64_t>(c.lines.size()) + 1);
      }
    }
  }
}

TEST(LineSource, Encodings) {
  using namespace std::string_literals;
  std::string euros;
  for (int i = 0; i < 700; ++i) euros += "\xE2\x82\xAC";
  const LineCase cases[] = {
      {"UTF-8 mark dropped",
       "\xEF\xBB\xBF"
       "ab\n",
       {"ab\n"}},
      {"UTF-8 mark alone", "\xEF\xBB\xBF", {}},
      {"UTF-8 mark later kept",
       "ab\n\xEF\xBB\xBF"
       "cd\n",
       {"ab\n",
        "\xEF\xBB\xBF"
        "cd\n"}},
      {"two UTF-8 marks: the second kept",
       "\xEF\xBB\xBF\xEF\xBB\xBF"
       "a",
       {"\xEF\xBB\xBF"
        "a"}},
      {"part of a mark is text",
       "\xEF\xBB"
       "ab\n",
       {"\xEF\xBB"
        "ab\n"}},
      {"part of a mark at the end", "\xEF\xBB", {"\xEF\xBB"}},
      {"FF alone", "\xFF", {"\xFF"}},
      {"FE then text",
       "\xFE"
       "ab",
       {"\xFE"
        "ab"}},
      {"UTF-16 mark alone", "\xFF\xFE", {}},
      {"UTF-16BE mark alone", "\xFE\xFF", {}},
      {"UTF-16LE",
       "\xFF\xFE"
       "a\0b\0\r\0\n\0c\0"s,
       {"ab\n", "c"}},
      {"UTF-16BE", "\xFE\xFF\0a\0b\0\r\0\n\0c"s, {"ab\n", "c"}},
      {"UTF-16 and a UTF-8 mark after it is kept",
       "\xFF\xFE\xFF\xFE"
       "a\0"s,
       {"\xEF\xBB\xBF"
        "a"}},
      {"UTF-16 0x1A ends the input",
       "\xFF\xFE"
       "a\0\x1A\0b\0"s,
       {"a"}},
      {"UTF-16 zero unit ends the text",
       "\xFF\xFE"
       "a\0\0\0b\0\n\0c\0"s,
       {"a", "c"}},
      {"UTF-16 final odd byte",
       "\xFF\xFE"
       "a\0b"s,
       {"a\xEF\xBF\xBD"}},
      // A unit left unpaired at the end of one block makes two characters of the next.
      {"UTF-16 unpaired high surrogates before euro signs",
       "\xFF\xFE\x00\xD8\xAC\x20\x00\xD8\xAC\x20x\0\n\0"s,
       {"\xEF\xBF\xBD\xE2\x82\xAC\xEF\xBF\xBD\xE2\x82\xAC"
        "x\n"}},
      // The same where the text nearly fills the buffer: 997 bytes and a CR wait for the byte
      // after the limit, right before the raw bytes still to decode.
      {"UTF-16 broken pair after a full line",
       quillon_test::utf8_to_utf16(std::string(997, 'x') + "\r", false) + "\x00\xD8\xAC\x20\n\0"s,
       {std::string(997, 'x') + "\r", "\xEF\xBF\xBD\xE2\x82\xAC\n"}},
      // Without a mark, two ASCII characters with their zero bytes tell UTF-16 and its order.
      {"UTF-16LE without a mark", "a\0b\0\r\0\n\0c\0"s, {"ab\n", "c"}},
      {"UTF-16BE without a mark", "\0a\0b\0\r\0\n\0c"s, {"ab\n", "c"}},
      {"UTF-16LE without a mark, an LF first", "\n\0a\0\n\0"s, {"\n", "a\n"}},
      {"UTF-16 without a mark, 0x1A first", "\x1A\0a\0"s, {}},
      {"UTF-16 without a mark, a final odd byte", "a\0b\0c"s, {"ab\xEF\xBF\xBD"}},
      {"three bytes of it are not UTF-16", "a\0b"s, {"a"}},
      {"a byte over 7F is not ASCII", "\xE9\0b\0"s, {"\xE9"}},
      {"nor is a zero character", "\0\0a\0"s, {""}},
      {"nor a zero byte out of place", "\0ab\0"s, {""}},
      {"a UTF-8 mark before it is plain text",
       "\xEF\xBB\xBF"
       "a\0b\0"s,
       {"a"}},
      {"UTF-16 line limit counts decoded bytes",
       quillon_test::utf8_to_utf16(euros + "\n", false),
       {euros.substr(0, 998), euros.substr(998, 998), euros.substr(1996) + "\n"}},
  };
  for (const LineCase& c : cases) {
    for (std::size_t block_size : {1, 2, 3, 5, 65536}) {
      for (std::size_t most : {std::size_t{1}, quillon_test::kUnlimited}) {
        const Lines got = read_lines({.bytes = c.input, .most_per_read = most}, block_size);
        EXPECT_EQ(got.lines, c.lines) << c.name << ", blocks of " << block_size << ", " << most;
        EXPECT_EQ(got.end, LineStatus::EndOfInput) << c.name;
      }
    }
  }
}

// UTF-16 whose text grows as it is decoded (a euro sign, two bytes, becomes three; a high
// surrogate left unpaired before one, four bytes, becomes six) reads the same in blocks of every
// size; the blocks are large enough for decoding in place to run out of room if the raw bytes
// were read too near the text, which line_source_invariant checks in debug builds.
TEST(LineSource, Utf16ThatGrowsAsItIsDecoded) {
  std::vector<std::string> lines;
  for (int i = 0; i < 40; ++i) {
    std::string line;
    for (int j = 0; j < 150 + 4 * i; ++j) line += "\xE2\x82\xAC";
    lines.push_back(line + "\n");
  }
  std::string text;
  for (const std::string& line : lines) text += line;
  std::string raw_unpaired;
  for (int i = 0; i < 3000; ++i) raw_unpaired.append("\x00\xD8\xAC\x20", 4);  // U+D800 U+20AC, LE
  std::vector<std::string> unpaired_lines;
  std::string unpaired_text;
  for (int i = 0; i < 3000; ++i) unpaired_text += "\xEF\xBF\xBD\xE2\x82\xAC";
  for (std::size_t at = 0; at < unpaired_text.size(); at += quillon::kLineLimit) {
    unpaired_lines.push_back(unpaired_text.substr(at, quillon::kLineLimit));
  }
  for (std::size_t block_size : {1000, 2000, 4096, 65536}) {
    for (bool big_endian : {false, true}) {
      const std::string twin = quillon_test::utf8_to_utf16(text, big_endian);
      EXPECT_TRUE(read_lines({.bytes = twin}, block_size).lines == lines)
          << (big_endian ? "UTF-16BE" : "UTF-16LE") << ", blocks of " << block_size;
    }
    EXPECT_TRUE(read_lines({.bytes = "\xFF\xFE" + raw_unpaired}, block_size).lines ==
                unpaired_lines)
        << "unpaired surrogates, blocks of " << block_size;
  }
}

TEST(LineSource, ReadErrorComesAfterTheLinesReadBeforeIt) {
  MemorySource memory{.bytes = "ab\ncd\nef\n", .fail_at = 6};
  std::vector<char> buffer(quillon::line_source_buffer_size(64));
  LineSource source;
  quillon_test::open_memory_lines(source, memory, buffer);
  const Lines got = read_lines(source);
  EXPECT_EQ(got.lines, (std::vector<std::string>{"ab\n", "cd\n"}));
  EXPECT_EQ(got.end, LineStatus::ReadError);
  std::string_view line;
  EXPECT_EQ(quillon::next_input_line(source, line), LineStatus::ReadError);  // and stays failed
}

TEST(LineSource, EndIsFinalAfter0x1A) {
  MemorySource memory{
      "ab\n\x1A"
      "cd\n"};
  std::vector<char> buffer(quillon::line_source_buffer_size(2));
  LineSource source;
  quillon_test::open_memory_lines(source, memory, buffer);
  std::string_view line;
  ASSERT_EQ(quillon::next_input_line(source, line), LineStatus::Line);
  EXPECT_EQ(quillon::next_input_line(source, line), LineStatus::EndOfInput);
  EXPECT_EQ(quillon::next_input_line(source, line), LineStatus::EndOfInput);
  EXPECT_EQ(source.line_counter, 3);
}

}  // namespace
