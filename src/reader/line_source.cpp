#include "reader/line_source.h"

#include <algorithm>
#include <cassert>
#include <cstring>

namespace quillon {

namespace {

constexpr char kEndOfText = 0x1A;

// Bytes searched for 0x1A and zero bytes ahead of a line that needs it, at least.
constexpr std::size_t kSearchAhead = 4096;

// The bytes that tell a list saved as UTF-16 without a mark: two characters.
constexpr std::size_t kUnmarkedUtf16Bytes = 4;

// The offset of the first zero byte in [from, to), or `to` when there is none.
std::size_t find_zero(const LineSource& source, std::size_t from, std::size_t to) {
  const char* buffer = source.buffer;
  const void* zero = from < to ? std::memchr(buffer + from, '\0', to - from) : nullptr;
  return zero ? static_cast<std::size_t>(static_cast<const char*>(zero) - buffer) : to;
}

// The bytes to ask for with the next read: a whole block, or a starting block while the input
// is short so far.
std::size_t next_block(const LineSource& source) {
  return next_block_size(source.bytes_read, source.block_size);
}

// Reads raw bytes into `at` and counts them; false when the read failed.
bool read_raw(LineSource& source, char* at, std::size_t size, std::size_t& count) {
  const std::ptrdiff_t got = source.read(source.context, at, size);
  if (got < 0) {
    source.read_failed = true;
    return false;
  }
  count = static_cast<std::size_t>(got);
  source.bytes_read += count;
  return true;
}

// The most raw bytes that can be decoded in place at the back of `free` bytes: two bytes of
// UTF-16 make at most three of UTF-8, so two thirds of the space, less the decoding gap, leaves
// room in front of them for half as many again.
constexpr std::size_t decodable_in_place(std::size_t free) {
  return free > kDecodingGap ? (free - kDecodingGap) * 2 / 3 : 0;
}

// UTF-16 input: decodes raw bytes to UTF-8 after the text, reading more when none are left.
// Raw bytes are read into the back of the free space and decoded towards its front, in place.
// Sets `count` to the bytes decoded and `at_end` when the input is exhausted.
bool decode_more(LineSource& source, std::size_t& count, bool& at_end) {
  char* const text_end = source.buffer + source.end;
  char* out = text_end;
  if (source.raw_begin == source.raw_end) {
    const std::size_t free = source.capacity - source.end;
    const std::size_t want =
        std::max<std::size_t>(1, std::min(next_block(source), decodable_in_place(free)));
    std::size_t got = 0;
    source.raw_begin = source.capacity - want;
    if (!read_raw(source, source.buffer + source.raw_begin, want, got)) return false;
    source.raw_end = source.raw_begin + got;
    if (got == 0) {
      finish_utf16(source.utf16, out);
      count = static_cast<std::size_t>(out - text_end);
      at_end = true;
      return true;
    }
  }
  const char* const raw = source.buffer + source.raw_begin;
  const char* const stop = decode_utf16(source.utf16, raw, source.buffer + source.raw_end, out);
  source.raw_begin += static_cast<std::size_t>(stop - raw);
  count = static_cast<std::size_t>(out - text_end);
  return true;
}

// Whether the first `size` bytes of the input can open a list saved as UTF-16 without a mark:
// characters 01 to 7F, each with its zero byte after it (little endian) or before it.
bool may_be_unmarked_utf16(const unsigned char* first, std::size_t size, bool big_endian) {
  for (std::size_t i = 0; i < std::min<std::size_t>(size, kUnmarkedUtf16Bytes); ++i) {
    const bool zero_place = (i % 2 == 1) != big_endian;
    if (zero_place ? first[i] != 0 : first[i] == 0 || first[i] > 0x7F) return false;
  }
  return true;
}

// Decides, from the first bytes of the input (the `count` bytes just read after any read
// before), how it is encoded: a UTF-8 byte-order mark is dropped; after a UTF-16 mark, or
// without one when the first two characters are ASCII, each with its zero byte, the bytes become
// raw bytes to decode, and `count` the bytes decoded from them so far. While the bytes could
// still be the start of a mark or of such a pair, the encoding stays undecided.
bool settle_encoding(LineSource& source, std::size_t& count, bool& at_end) {
  const auto* first = reinterpret_cast<const unsigned char*>(source.buffer);
  const std::size_t size = source.end + count;
  const bool marked_little = size >= 2 && first[0] == 0xFF && first[1] == 0xFE;
  const bool marked_big = size >= 2 && first[0] == 0xFE && first[1] == 0xFF;
  const bool unmarked = size >= kUnmarkedUtf16Bytes;
  const bool unmarked_little = unmarked && may_be_unmarked_utf16(first, size, false);
  const bool unmarked_big = unmarked && may_be_unmarked_utf16(first, size, true);
  if (marked_little || marked_big || unmarked_little || unmarked_big) {
    source.encoding = LineSource::Encoding::Utf16;
    source.utf16.big_endian = marked_big || unmarked_big;
    const std::size_t mark = marked_little || marked_big ? 2 : 0;
    const std::size_t raw = size - mark;
    source.raw_end = source.capacity;
    source.raw_begin = source.capacity - raw;
    std::memmove(source.buffer + source.raw_begin, source.buffer + mark, raw);
    source.begin = source.end = source.next_zero = source.searched_end = 0;
    return decode_more(source, count, at_end);
  }
  static constexpr unsigned char kUtf8Mark[] = {0xEF, 0xBB, 0xBF};
  const std::size_t compared = std::min<std::size_t>(size, 3);
  const bool utf8_mark_so_far = std::memcmp(first, kUtf8Mark, compared) == 0;
  if (!at_end) {
    if (size == 1 && (first[0] == 0xFF || first[0] == 0xFE)) return true;
    if (utf8_mark_so_far && size < 3) return true;
    if (size < kUnmarkedUtf16Bytes &&
        (may_be_unmarked_utf16(first, size, false) || may_be_unmarked_utf16(first, size, true))) {
      return true;
    }
  }
  source.encoding = LineSource::Encoding::Plain;
  if (utf8_mark_so_far && size >= 3) source.begin = 3;  // dropped, never handed out
  return true;
}

// Moves the bytes not yet handed out to the front of the buffer and reads (and decodes, for
// UTF-16) one block after them, then applies the text-mode rules to what it added. Returns false
// when the read failed.
bool fill(LineSource& source) {
  char* buffer = source.buffer;
  const std::size_t pending = source.end - source.begin;
  if (source.begin > 0) {
    std::memmove(buffer, buffer + source.begin, pending);
    source.next_zero -= source.begin;
    source.searched_end -= source.begin;
    source.begin = 0;
    source.end = pending;
  }
  std::size_t count = 0;
  bool at_end = false;
  if (source.encoding == LineSource::Encoding::Utf16) {
    if (!decode_more(source, count, at_end)) return false;
  } else {
    std::size_t room = std::min(source.capacity - source.end, next_block(source));
    // Bytes that may yet turn out to be UTF-16 go to the back of the buffer to be decoded in
    // place, which needs half as many again in front of them.
    if (source.encoding == LineSource::Encoding::Undecided) {
      room = std::min(room, decodable_in_place(source.capacity) - source.end);
    }
    if (!read_raw(source, buffer + source.end, room, count)) return false;
    at_end = count == 0;
    if (source.encoding == LineSource::Encoding::Undecided &&
        !settle_encoding(source, count, at_end)) {
      return false;
    }
  }
  if (at_end) source.input_ended = true;
  source.end += count;
  // A mark dropped or decoded may have moved the start past what was searched.
  if (source.searched_end < source.begin) source.searched_end = source.next_zero = source.begin;
  return true;
}

// Searches the bytes after searched_end, up to `to` or the end of the buffer: cuts the input at a
// 0x1A, which ends it for good (nothing after it is ever read), and finds the first zero byte
// when none is known yet.
void search(LineSource& source, std::size_t to) {
  const std::size_t from = source.searched_end;
  to = std::min(to, source.end);
  if (from >= to) return;
  if (const void* stop = std::memchr(source.buffer + from, kEndOfText, to - from)) {
    source.end = to = static_cast<std::size_t>(static_cast<const char*>(stop) - source.buffer);
    source.input_ended = true;
  }
  if (source.next_zero == from) source.next_zero = find_zero(source, from, to);
  source.searched_end = to;
}

}  // namespace

void open_line_source(LineSource& source, ReadBytes read, void* context, std::span<char> buffer) {
  assert(buffer.size() >= line_source_buffer_size(1));
  source = LineSource{};
  source.read = read;
  source.context = context;
  source.buffer = buffer.data();
  source.capacity = buffer.size();
  source.block_size = buffer.size() - kLineLimit - 1 - kDecodingGap;
}

void pass_lines(LineSource& source, std::size_t bytes, std::int64_t lines) {
  assert(bytes <= source.end - source.begin);
  assert(std::memchr(source.buffer + source.begin, '\0', bytes) == nullptr);
  assert(std::memchr(source.buffer + source.begin, kEndOfText, bytes) == nullptr);
  source.begin += bytes;
  source.line_counter += lines;
  // What lay before the lines passed is searched as far as the source needs it.
  if (source.searched_end < source.begin) {
    assert(source.next_zero == source.searched_end);
    source.searched_end = source.next_zero = source.begin;
  }
  assert(line_source_invariant(source));
}

LineStatus next_input_line_slow(LineSource& source, std::string_view& line) {
  ++source.line_counter;
  if (source.read_failed) return LineStatus::ReadError;

  // A line is settled once its LF is in sight or kLineLimit bytes are. Only when the last of
  // those is a CR does the byte after the limit matter, since a CR LF there shrinks to an LF
  // that fits; a line is never held back for a byte it does not need, so a read that fails
  // after it cannot take it away.
  // Nothing is searched or handed out before the encoding is known: the first bytes may yet
  // turn out to be UTF-16, whose zero bytes and line ends are not the text's.
  while (source.encoding == LineSource::Encoding::Undecided) {
    if (!fill(source)) return LineStatus::ReadError;
  }
  const char* newline = nullptr;
  for (;;) {
    // The line, of at most kLineLimit + 1 bytes, lies within what is searched.
    search(source, source.begin + std::max(kSearchAhead, kLineLimit + 1));
    const char* const start = source.buffer + source.begin;
    const std::size_t pending = source.end - source.begin;
    const std::size_t window = std::min(pending, kLineLimit + 1);
    if (window > 0) newline = static_cast<const char*>(std::memchr(start, '\n', window));
    if (newline || pending > kLineLimit || source.input_ended) break;
    if (pending == kLineLimit && start[kLineLimit - 1] != '\r') break;
    if (!fill(source)) return LineStatus::ReadError;
  }

  char* start = source.buffer + source.begin;
  const std::size_t pending = source.end - source.begin;
  if (pending == 0) return LineStatus::EndOfInput;

  std::size_t length;    // bytes of the decoded line
  std::size_t consumed;  // bytes of the buffer it takes up
  if (newline) {
    const std::size_t at = static_cast<std::size_t>(newline - start);
    if (is_whole_line(folded_length(start, at + 1))) {
      consumed = at + 1;
      length = fold_crlf(start, consumed);
    } else {
      // The LF falls just beyond the limit; it comes back as a line of its own.
      length = consumed = kLineLimit;
    }
  } else {
    length = consumed = std::min(pending, kLineLimit);
  }
  if (source.next_zero < source.begin + consumed) {
    // A zero byte ends the line's text. It lies before the line's LF, so also before a CR that
    // became the LF.
    length = source.next_zero - source.begin;
    ++source.lines_cut_at_zero;
    source.next_zero = find_zero(source, source.begin + consumed, source.searched_end);
  }
  source.begin += consumed;
  line = std::string_view(start, length);
  assert(line_source_invariant(source));
  return LineStatus::Line;
}

}  // namespace quillon
