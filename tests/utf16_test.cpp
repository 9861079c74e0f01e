#include "reader/utf16.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <string>
#include <tuple>
#include <vector>

#include "fast/fast_way.h"
#include "support/encodings.h"
#include "support/memory_io.h"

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

// The decoder one unit at a time, written apart from the program's and as plainly as possible:
// the many-units-at-once steps must give the same bytes, stop at the same byte and leave the same
// state.
void put_code(char32_t code, char*& out) {
  if (code < 0x80) {
    *out++ = static_cast<char>(code);
  } else if (code < 0x800) {
    *out++ = static_cast<char>(0xC0 | code >> 6);
    *out++ = static_cast<char>(0x80 | (code & 0x3F));
  } else if (code < 0x10000) {
    *out++ = static_cast<char>(0xE0 | code >> 12);
    *out++ = static_cast<char>(0x80 | ((code >> 6) & 0x3F));
    *out++ = static_cast<char>(0x80 | (code & 0x3F));
  } else {
    *out++ = static_cast<char>(0xF0 | code >> 18);
    *out++ = static_cast<char>(0x80 | ((code >> 12) & 0x3F));
    *out++ = static_cast<char>(0x80 | ((code >> 6) & 0x3F));
    *out++ = static_cast<char>(0x80 | (code & 0x3F));
  }
}

const char* decode_by_units(quillon::Utf16Decoder& decoder, const char* in, const char* in_end,
                            char*& out) {
  while (in < in_end && in - out >= quillon::kUtf16Gap) {
    const auto byte = static_cast<unsigned char>(*in++);
    if (!decoder.has_odd_byte) {
      decoder.has_odd_byte = true;
      decoder.odd_byte = byte;
      continue;
    }
    decoder.has_odd_byte = false;
    const unsigned unit =
        decoder.big_endian ? decoder.odd_byte << 8 | byte : byte << 8 | decoder.odd_byte;
    const bool high = unit >= 0xD800 && unit <= 0xDBFF;
    const bool low = unit >= 0xDC00 && unit <= 0xDFFF;
    if (decoder.high != 0 && low) {
      put_code(0x10000 + ((decoder.high - 0xD800u) << 10) + (unit - 0xDC00), out);
      decoder.high = 0;
      continue;
    }
    if (decoder.high != 0) put_code(0xFFFD, out);
    decoder.high = high ? static_cast<std::uint16_t>(unit) : 0;
    if (!high) put_code(low ? 0xFFFD : unit, out);
  }
  return in;
}

using Decode = const char* (*)(quillon::Utf16Decoder&, const char*, const char*, char*&);

// What decoding in place gave: the text, and for each call the bytes it read and wrote and what
// the decoder held after it (a high surrogate, a half unit).
struct InPlace {
  std::string text;
  std::vector<std::tuple<std::ptrdiff_t, std::ptrdiff_t, unsigned, int>> calls;
  std::string fault;  // what went wrong, or ""
};

// Decodes `bytes` by `decode` in place, as the line source does, handed over `piece` bytes at a
// time: the bytes not read yet lie `gap` bytes past the text, and after them units of a letter
// that show in the text when the decoder reads past what it was given. Checks that no byte not
// read yet is written over.
InPlace decode_in_place(Decode decode, const std::string& bytes, bool big_endian, std::size_t piece,
                        std::size_t gap) {
  const std::string past = big_endian ? std::string("\0Z", 2) : std::string("Z\0", 2);
  std::string guard;
  for (int i = 0; i < 72; ++i) guard += past;
  InPlace result;
  quillon::Utf16Decoder decoder;
  decoder.big_endian = big_endian;
  std::string unread;
  std::size_t next = 0;
  while ((next < bytes.size() || !unread.empty()) && result.calls.size() < 4 * bytes.size() + 8) {
    unread += bytes.substr(next, piece);
    next = std::min(bytes.size(), next + piece);
    std::string buffer = std::string(gap, '#') + unread + guard;
    char* const raw = buffer.data() + gap;
    const char* const raw_end = raw + unread.size();
    char* out = buffer.data();
    const char* const stop = decode(decoder, raw, raw_end, out);
    result.calls.emplace_back(stop - raw, out - buffer.data(), decoder.high,
                              decoder.has_odd_byte ? decoder.odd_byte : -1);
    if (stop > raw_end) {
      result.fault = "read past the bytes given";
      return result;
    }
    if (out > stop) {
      result.fault = "wrote past the bytes read";
      return result;
    }
    const auto left = static_cast<std::size_t>(raw_end - stop);
    if (std::string(stop, left) != unread.substr(unread.size() - left)) {
      result.fault = "wrote over a byte not read yet";
      return result;
    }
    if (std::string(raw_end, guard.size()) != guard) {
      result.fault = "wrote past the bytes given";
      return result;
    }
    result.text.append(buffer.data(), out);
    unread.erase(0, unread.size() - left);
    if (stop == raw && next == bytes.size()) break;
  }
  char tail[4];
  char* out = tail;
  quillon::finish_utf16(decoder, out);
  result.text.append(tail, out);
  return result;
}

// What each call did, for messages.
std::string calls_of(const InPlace& decoded) {
  std::string calls;
  for (const auto& [read, written, high, odd] : decoded.calls) {
    calls += std::to_string(read) + "/" + std::to_string(written) + "/" + std::to_string(high) +
             "/" + std::to_string(odd) + " ";
  }
  return calls;
}

// The decoders this build and this processor have: decode_utf16, and the fast ways' own.
const std::vector<std::pair<std::string, Decode>>& decoders() {
  static const std::vector<std::pair<std::string, Decode>> all = [] {
    std::vector<std::pair<std::string, Decode>> found;
    for (const quillon::Way way : quillon_test::available_ways()) {
      const Decode decode = quillon::utf16_decoder_of(way);
      const bool known = std::any_of(found.begin(), found.end(),
                                     [&](const auto& other) { return other.second == decode; });
      if (!known) found.emplace_back(quillon_test::way_name(way), decode);
    }
    return found;
  }();
  return all;
}

// Decodes `bytes` one unit at a time and by each decoder, in every way of handing them over in
// the `pieces` and `gaps`, and returns the first difference, or "".
std::string differences(const std::string& bytes, bool big_endian,
                        const std::vector<std::size_t>& pieces,
                        const std::vector<std::size_t>& gaps) {
  for (std::size_t piece : pieces) {
    for (std::size_t gap : gaps) {
      const std::string how = std::string(big_endian ? "big" : "little") + "-endian, pieces of " +
                              std::to_string(piece) + ", a gap of " + std::to_string(gap);
      const InPlace units = decode_in_place(decode_by_units, bytes, big_endian, piece, gap);
      if (!units.fault.empty()) return "the reference " + units.fault + ", " + how;
      for (const auto& [name, decode] : decoders()) {
        const InPlace wide = decode_in_place(decode, bytes, big_endian, piece, gap);
        if (!wide.fault.empty()) return wide.fault + ", " + name + ", " + how;
        if (wide.text != units.text) return "other bytes, " + name + ", " + how;
        if (wide.calls != units.calls) {
          return "another stop, " + name + ", " + how + ": " + calls_of(wide) + " one by one " +
                 calls_of(units);
        }
      }
    }
  }
  return "";
}

// The pieces and gaps most of the differential tests take: a byte a call, pieces that end within
// a unit and across steps, all at once; the smallest gap, gaps a unit or two short of a step of
// three-byte units and enough of one, and room for everything.
std::vector<std::size_t> some_pieces(std::size_t size) {
  return {1, 3, 17, 130, size + 1};
}
std::vector<std::size_t> some_gaps(std::size_t size) {
  const std::size_t gap = quillon::kUtf16Gap;
  return {gap, gap + 1, gap + 6, gap + 7, 2 * size + 8};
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

// Each kind of unit, and runs of them, after a run of ASCII of every length from none to past a
// long step, with ASCII after them: every offset within a word and a step, in both byte orders,
// with and without an odd byte at the end.
TEST(Utf16, EachKindOfUnitAfterAsciiRunsOfEveryLength) {
  const auto run = [](std::size_t count, unsigned unit) {
    return std::vector<unsigned>(count, unit);
  };
  const struct {
    const char* name;
    std::vector<unsigned> units;
  } kinds[] = {
      {"the last ASCII character", {0x7F}},
      {"a zero unit", {0}},
      {"the first two-byte character", {0x80}},
      {"the last two-byte character", {0x7FF}},
      {"the first three-byte character", {0x800}},
      {"the last character before the surrogates", {0xD7FF}},
      {"the first character after them", {0xE000}},
      {"a byte-order mark", {0xFEFF}},
      {"the last unit", {0xFFFF}},
      {"a unit with a zero low byte", {0x4100}},
      {"a surrogate pair", {0xD83D, 0xDE00}},
      {"the last pair", {0xDBFF, 0xDFFF}},
      {"a lone high surrogate", {0xD800}},
      {"a lone low surrogate", {0xDFFF}},
      {"a low surrogate then a high one", {0xDC00, 0xD800}},
      {"a pair after an unpaired high surrogate", {0xD800, 0xDBFF, 0xDC00}},
      {"two-byte characters, ASCII among them", {0xE9, 'a', 0x416, 0x7FF, ' ', 0x80, 0x3B1, 'z'}},
      {"a long run of two-byte characters", run(40, 0x416)},
      {"a long run of three-byte characters", run(40, 0x20AC)},
      {"three-byte characters, others among them",
       {0x4E00, 'a', 0xE9, 0xFFFD, 0x20AC, 0x20AC, 0x7F, 0x800, 0x4E00, 0x3042, 0xFFFF, 'b'}},
      {"three-byte characters, a pair among them",
       {0x20AC, 0x20AC, 0x20AC, 0xD83D, 0xDE00, 0x20AC, 0x20AC, 0x20AC, 0x20AC, 0x20AC}},
      {"a high surrogate before two-byte characters", {0xD800, 0xE9, 0xE9, 0xE9, 0xE9, 0xE9}},
  };
  for (const auto& kind : kinds) {
    for (std::size_t before = 0; before <= 72; ++before) {
      std::vector<unsigned> units(before, 'a');
      units.insert(units.end(), kind.units.begin(), kind.units.end());
      units.insert(units.end(), 20, 'b');
      for (bool big_endian : {false, true}) {
        for (int odd : {-1, 0x41}) {
          const std::string bytes = bytes_of(units, big_endian, odd);
          EXPECT_EQ(
              differences(bytes, big_endian, some_pieces(bytes.size()), some_gaps(bytes.size())),
              "")
              << kind.name << " after " << before << " ASCII units" << (odd >= 0 ? ", odd" : "");
          EXPECT_EQ(decode(bytes, big_endian, bytes.size()),
                    quillon_test::utf16_to_utf8(bytes, big_endian))
              << kind.name << " after " << before << " ASCII units";
        }
      }
    }
  }
}

// Runs of ASCII of every length from none to past two long steps, ending at the end of the input:
// the steps stop short of what was given.
TEST(Utf16, AsciiRunsEndingAtEveryLength) {
  for (std::size_t count = 0; count <= 200; ++count) {
    const std::vector<unsigned> units(count, 'x');
    for (bool big_endian : {false, true}) {
      for (int odd : {-1, 0xFF}) {
        const std::string bytes = bytes_of(units, big_endian, odd);
        EXPECT_EQ(differences(bytes, big_endian, {1, 16, 129, bytes.size() + 1},
                              {quillon::kUtf16Gap, 2 * bytes.size() + 8}),
                  "")
            << count << " units" << (odd >= 0 ? ", odd" : "");
      }
    }
  }
}

// A list of every kind of unit cut in two at every byte: whatever waits at the end of the first
// piece (half a unit, a high surrogate, or both) meets what opens the second.
TEST(Utf16, SplitsAtEveryByte) {
  std::vector<unsigned> units(70, 'a');
  for (unsigned unit : {0xE9u, 0x20ACu, 0xD83Du, 0xDE00u, 0xD800u, unsigned{'x'}, 0xDC00u, 0x416u,
                        0xD800u, 0xD800u, 0xDC00u}) {
    units.push_back(unit);
  }
  units.insert(units.end(), 40, 0x20AC);
  units.insert(units.end(), 70, 'b');
  for (bool big_endian : {false, true}) {
    const std::string bytes = bytes_of(units, big_endian, 0x41);
    for (std::size_t split = 1; split < bytes.size(); ++split) {
      // The second piece is the rest: a piece as long as the first, then what is left.
      EXPECT_EQ(differences(bytes, big_endian, {split}, {quillon::kUtf16Gap, 2 * bytes.size() + 8}),
                "")
          << "split at " << split;
    }
  }
}

// Random mixes of every kind of unit, in random pieces and gaps.
TEST(Utf16, RandomMixesAgreeWithTheUnitsOneByOne) {
  static const unsigned kAlphabet[] = {'a',    ' ',    0,      0x7F,   0x80,   0xE9,   0x7FF,
                                       0x800,  0x20AC, 0xD7FF, 0xD800, 0xDBFF, 0xDC00, 0xDFFF,
                                       0xE000, 0xFFFD, 0xFFFF, 0x4100, 0x0A00, 0x000A};
  std::mt19937 random(1);
  for (int round = 0; round < 3000; ++round) {
    std::vector<unsigned> units;
    const std::size_t count = random() % 300;
    // Mostly runs of one unit, as text has: ASCII words, words of another script.
    while (units.size() < count) {
      const unsigned unit = kAlphabet[random() % std::size(kAlphabet)];
      units.insert(units.end(), 1 + random() % (random() % 3 == 0 ? 70 : 4), unit);
    }
    const bool big_endian = random() % 2 == 0;
    const int odd = random() % 4 == 0 ? static_cast<int>(random() % 256) : -1;
    const std::string bytes = bytes_of(units, big_endian, odd);
    const std::size_t piece = 1 + random() % (bytes.size() + 1);
    const std::size_t gap = quillon::kUtf16Gap + random() % 40;
    EXPECT_EQ(differences(bytes, big_endian, {piece}, {gap}), "") << "round " << round;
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
