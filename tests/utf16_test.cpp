#include "reader/utf16.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/encodings.h"

namespace {

// `units` as the bytes of UTF-16 in the given byte order; `odd` is appended as a final odd byte.
std::string bytes_of(const std::vector<unsigned>& units, bool big_endian, int odd = -1) {
  std::string bytes;
  for (unsigned unit : units) {
    const char high = static_cast<char>(unit >> 8);
    const char low = static_cast<char>(unit & 0xFF);
    bytes += big_endian ? high : low;
    bytes += big_endian ? low : high;
  }
  if (odd >= 0) bytes += static_cast<char>(odd);
  return bytes;
}

// Decodes `bytes` handed over in pieces of `piece` bytes, in place, as the line source does: the
// raw bytes at the back of one buffer, the text written from its front.
std::string decode(const std::string& bytes, bool big_endian, std::size_t piece) {
  std::string text;
  quillon::Utf16Decoder decoder;
  decoder.big_endian = big_endian;
  for (std::size_t at = 0; at < bytes.size(); at += piece) {
    const std::string raw = bytes.substr(at, piece);
    std::vector<char> buffer(2 * raw.size() + 8);
    const std::size_t back = buffer.size() - raw.size();
    std::copy(raw.begin(), raw.end(), buffer.begin() + static_cast<std::ptrdiff_t>(back));
    char* out = buffer.data();
    const char* end = buffer.data() + buffer.size();
    const char* stop = quillon::decode_utf16(decoder, buffer.data() + back, end, out);
    EXPECT_EQ(stop, end) << "a gap of half the raw bytes is enough to decode them all";
    text.append(buffer.data(), out);
  }
  std::vector<char> tail(4);
  char* out = tail.data();
  quillon::finish_utf16(decoder, out);
  text.append(tail.data(), out);
  return text;
}

TEST(Utf16, DecodesToUtf8AndReplacesWhatIsInvalid) {
  const std::string fffd = "\xEF\xBF\xBD";
  const struct {
    const char* name;
    std::vector<unsigned> units;
    int odd;
    std::string text;
  } cases[] = {
      {"empty", {}, -1, ""},
      {"ASCII, more than eight bytes",
       {'T', 'A', 'G', ' ', '.', 'D', 'e', 's', 'c', '\r', '\n'},
       -1,
       "TAG .Desc\r\n"},
      {"zero and 0x1A pass as bytes",
       {'a', 0, 0x1A, 'b'},
       -1,
       std::string("a\0\x1A"
                   "b",
                   4)},
      {"two-byte UTF-8", {0xE9, 0x7FF}, -1, "\xC3\xA9\xDF\xBF"},
      {"three-byte UTF-8", {0x800, 0x20AC, 0xFFFF}, -1, "\xE0\xA0\x80\xE2\x82\xAC\xEF\xBF\xBF"},
      {"a surrogate pair", {'x', 0xD83D, 0xDE00, 'y'}, -1, "x\xF0\x9F\x98\x80y"},
      {"the last code point", {0xDBFF, 0xDFFF}, -1, "\xF4\x8F\xBF\xBF"},
      {"a lone low surrogate", {'a', 0xDC00, 'b'}, -1, "a" + fffd + "b"},
      {"a high surrogate before a letter", {0xD800, 'a'}, -1, fffd + "a"},
      {"two high surrogates and a low", {0xD800, 0xD83D, 0xDE00}, -1, fffd + "\xF0\x9F\x98\x80"},
      {"a high surrogate at the end", {'a', 0xD800}, -1, "a" + fffd},
      {"a final odd byte", {'a'}, 'b', "a" + fffd},
      {"a final high surrogate and odd byte", {'a', 0xD800}, 0x41, "a" + fffd},
      {"a lone odd byte", {}, 0xFF, fffd},
  };
  for (const auto& c : cases) {
    for (bool big_endian : {false, true}) {
      const std::string bytes = bytes_of(c.units, big_endian, c.odd);
      for (std::size_t piece : {std::size_t{1}, std::size_t{2}, std::size_t{3}, std::size_t{5},
                                std::size_t{7}, bytes.size() + 1}) {
        EXPECT_EQ(decode(bytes, big_endian, piece), c.text)
            << c.name << (big_endian ? ", big-endian" : ", little-endian") << ", pieces of "
            << piece;
      }
      EXPECT_EQ(quillon_test::utf16_to_utf8(bytes, big_endian), c.text) << "reference: " << c.name;
    }
  }
}

// A high surrogate waiting at the end of one block gives U+FFFD before an ASCII run that opens the
// next, however the bytes are split between the two blocks, the runs decoded many units at once
// included.
TEST(Utf16, AWaitingSurrogateBeforeAnAsciiRun) {
  std::vector<unsigned> units = {'x', 0xD800};
  for (int i = 0; i < 20; ++i) units.push_back('a' + i);
  const std::string expected =
      "x\xEF\xBF\xBD"
      "abcdefghijklmnopqrst";
  for (bool big_endian : {false, true}) {
    const std::string bytes = bytes_of(units, big_endian);
    for (std::size_t split = 1; split < bytes.size(); ++split) {
      quillon::Utf16Decoder decoder;
      decoder.big_endian = big_endian;
      std::string text;
      for (const std::string& raw : {bytes.substr(0, split), bytes.substr(split)}) {
        std::vector<char> buffer(2 * raw.size() + 8);
        const std::size_t back = buffer.size() - raw.size();
        std::copy(raw.begin(), raw.end(), buffer.begin() + static_cast<std::ptrdiff_t>(back));
        char* out = buffer.data();
        quillon::decode_utf16(decoder, buffer.data() + back, buffer.data() + buffer.size(), out);
        text.append(buffer.data(), out);
      }
      char tail[4];
      char* out = tail;
      quillon::finish_utf16(decoder, out);
      text.append(tail, out);
      EXPECT_EQ(text, expected) << (big_endian ? "big" : "little") << "-endian, split at " << split;
    }
  }
}

// The many-units-at-once path and the unit-by-unit path agree on every mix of ASCII and other
// units, at every alignment.
TEST(Utf16, AsciiRunsAtEveryAlignment) {
  for (bool big_endian : {false, true}) {
    for (std::size_t at = 0; at < 40; ++at) {
      std::vector<unsigned> units(40, 'a');
      units[at] = 0xE9;  // outside ASCII: the fast path must let it pass to the slow one
      if (at + 1 < units.size()) units[at + 1] = 0x80;
      const std::string bytes = bytes_of(units, big_endian);
      EXPECT_EQ(decode(bytes, big_endian, bytes.size()),
                quillon_test::utf16_to_utf8(bytes, big_endian))
          << at;
    }
  }
}

// Decoding in place with the smallest gap the decoder asks for, in pieces as small as a pipe
// delivers, where a unit left from one piece meets the next: the decoder never writes over a byte
// it has not read yet, nor past the bytes it was given. What it leaves unread is taken from the
// buffer itself, as the line source does, so a byte written over shows in the text.
TEST(Utf16, NeverWritesPastWhatItHasRead) {
  std::vector<unsigned> units;
  for (int i = 0; i < 20; ++i) {
    units.insert(units.end(), {0x20AC, 'a', 0xD83D, 0xDE00, 0xE9, 0xD800, 0x20AC, 0xDC00, 0xD800,
                               0xFFFF, 'b', 'c', 'd', 'e'});
  }
  for (bool big_endian : {false, true}) {
    const std::string bytes = bytes_of(units, big_endian, 0x41);
    for (std::size_t piece = 1; piece <= 9; ++piece) {
      quillon::Utf16Decoder decoder;
      decoder.big_endian = big_endian;
      std::string text;
      std::string unread;
      std::size_t next = 0;
      while (next < bytes.size() || !unread.empty()) {
        unread += bytes.substr(next, piece);
        next = std::min(bytes.size(), next + piece);
        constexpr std::size_t kGuard = 8;
        std::vector<char> buffer(quillon::kUtf16Gap + unread.size() + kGuard, '#');
        std::copy(unread.begin(), unread.end(), buffer.begin() + quillon::kUtf16Gap);
        char* const raw = buffer.data() + quillon::kUtf16Gap;
        const char* const raw_end = raw + unread.size();
        char* out = buffer.data();
        const char* stop = quillon::decode_utf16(decoder, raw, raw_end, out);
        ASSERT_LE(out, stop);
        ASSERT_EQ(std::string(raw_end, kGuard), std::string(kGuard, '#')) << "written past";
        text.append(buffer.data(), out);
        unread.assign(stop, static_cast<std::size_t>(raw_end - stop));
        if (stop == raw && next == bytes.size()) break;
      }
      char tail[4];
      char* out = tail;
      quillon::finish_utf16(decoder, out);
      text.append(tail, out);
      EXPECT_EQ(text, quillon_test::utf16_to_utf8(bytes, big_endian))
          << (big_endian ? "big" : "little") << "-endian, pieces of " << piece;
    }
  }
}

}  // namespace
