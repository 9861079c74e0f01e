#pragma once

// The line source: cuts the input into the lines the layouts read, applying the text-mode rules
// on the way, whatever the platform does natively. First, at the start of the input, a UTF-8
// byte-order mark is dropped, and input that opens with a UTF-16 mark, or without a mark with two
// ASCII characters each beside its zero byte, is decoded to UTF-8; the rules then apply to the
// decoded bytes:
//   - CR LF becomes LF; any other CR stays an ordinary byte;
//   - a byte 0x1A ends the input for good;
//   - a line holds at most kLineLimit bytes (counted after the rules above); the rest of a longer
//     physical line comes back as the following lines, each counted on its own;
//   - a zero byte ends the text of its line: the bytes after it, up to the line's end, are lost.
// The input is read in large blocks into one buffer that never grows, and lines are handed out as
// views into it, so memory stays the same however large the input is.

#include <algorithm>
#include <cassert>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <span>
#include <string_view>

#include "platform/byte_io.h"
#include "reader/area_record.h"
#include "reader/utf16.h"

namespace quillon {

/// The gap that decoding UTF-16 in place keeps between the text and the raw bytes after it.
inline constexpr std::size_t kDecodingGap = kUtf16Gap;

enum class LineStatus { Line, EndOfInput, ReadError };

// What holds between calls (checked by line_source_invariant in debug builds):
//   - begin <= next_zero <= searched_end <= end <= capacity, and for UTF-16 input end <=
//     raw_begin <= raw_end <= capacity whenever raw bytes wait to be decoded;
//   - raw bytes waiting to be decoded lie more than half their number past the text, so that
//     decoding them in place has room: they are read where all of them decoded fit in front of
//     them (two bytes make at most three of text), with the decoding gap to spare for what a unit
//     held over from the bytes before adds, and decoding keeps it so;
//   - [begin, end) holds the bytes read but not yet handed out;
//   - [begin, searched_end) has been searched for 0x1A and zero bytes: a 0x1A there has been cut
//     off with all after it, and next_zero is the offset of the first zero byte there, or
//     searched_end when there is none. The bytes after searched_end are searched only when a
//     line reaches them, a few KiB at a time, so that bytes that the fast way converts (and
//     checks itself, see pass_lines) are never searched;
//   - the bytes move to the front of the buffer only when a line is not whole in it, inside
//     next_input_line_slow, so a line handed out stays valid until the next call;
//   - once input_ended is set no read is made again; once read_failed is set every call
//     reports ReadError.
struct LineSource {
  /// How the input is encoded, decided from its first bytes.
  enum class Encoding : std::uint8_t { Undecided, Plain, Utf16 };

  ReadBytes read = nullptr;
  void* context = nullptr;
  std::size_t block_size = kDefaultBlockSize;
  char* buffer = nullptr;
  std::size_t capacity = 0;
  std::size_t begin = 0;
  std::size_t end = 0;
  std::size_t next_zero = 0;
  std::size_t searched_end = 0;
  std::uint64_t bytes_read = 0;
  Encoding encoding = Encoding::Undecided;
  Utf16Decoder utf16;
  std::size_t raw_begin = 0;  // UTF-16 bytes read but not yet decoded: [raw_begin, raw_end)
  std::size_t raw_end = 0;
  bool input_ended = false;
  bool read_failed = false;
  /// The number of line reads made so far, the one that found the end included.
  std::int64_t line_counter = 0;
  /// The lines whose text a zero byte ended.
  std::int64_t lines_cut_at_zero = 0;
};

inline bool line_source_invariant(const LineSource& source) {
  return source.begin <= source.next_zero && source.next_zero <= source.searched_end &&
         source.searched_end <= source.end && source.end <= source.capacity &&
         (source.raw_begin == source.raw_end ||
          (source.end <= source.raw_begin && source.raw_end <= source.capacity &&
           2 * (source.raw_begin - source.end) > source.raw_end - source.raw_begin));
}

/// The buffer a line source needs to read `block_size` bytes at a time: one block after the
/// unfinished line that it keeps, which is at most a line, and the decoding gap.
constexpr std::size_t line_source_buffer_size(std::size_t block_size) {
  return block_size + kLineLimit + 1 + kDecodingGap;
}

/// Prepares `source` to read from `read`/`context` into `buffer`, which the caller keeps for as
/// long as the source is used: a buffer of line_source_buffer_size(N) bytes is read N bytes at a
/// time (N at least 1).
void open_line_source(LineSource& source, ReadBytes read, void* context, std::span<char> buffer);

// The line end, for both ways of reading lines: an LF, or a CR right before an LF, which the
// line source folds into one LF.

/// Whether the two bytes at `at` are CR LF.
inline bool is_crlf(const char* at) {
  return std::memcmp(at, "\r\n", 2) == 0;
}

/// The bytes a line end takes up at `at`, the first byte below 0x20 after a line's text (or a
/// tab): 1 for an LF, 2 for CR LF, 0 when no line ends there. A byte follows `at`.
inline std::size_t line_end_size(const char* at) {
  if (is_crlf(at)) return 2;
  return at[0] == '\n' ? 1 : 0;
}

/// The length of the line that the `consumed` bytes at `start`, which end in LF, make once a CR
/// LF at their end is folded.
inline std::size_t folded_length(const char* start, std::size_t consumed) {
  return consumed >= 2 && is_crlf(start + consumed - 2) ? consumed - 1 : consumed;
}

/// Whether a line of `length` bytes, its LF included and folded, is handed out whole: a longer
/// one is cut after kLineLimit bytes.
constexpr bool is_whole_line(std::size_t length) {
  return length <= kLineLimit;
}

/// Folds the CR LF pair that may end the `consumed` bytes at `start` (which end in LF), by moving
/// the LF onto the CR. Returns the length of the line that is left.
inline std::size_t fold_crlf(char* start, std::size_t consumed) {
  const std::size_t length = folded_length(start, consumed);
  // Stored whether or not there was a CR: cheaper than testing.
  start[length - 1] = '\n';
  return length;
}

/// The line source's slow path, next_input_line for every line: searches and refills the buffer,
/// cuts over-long lines, ends the text at a zero byte, and reports the end of the input or a failed
/// read.
LineStatus next_input_line_slow(LineSource& source, std::string_view& line);

// The fast way reads the unread text itself and hands back the lines it has converted.

/// The bytes read in and not yet handed out; empty while the encoding is undecided. The caller
/// reads them, and writes only to fold the CR LF that ends a line (fold_crlf), as next_input_line
/// does, putting the CR back when it leaves that line to next_input_line after all.
inline std::span<char> unread_text(LineSource& source) {
  if (source.encoding == LineSource::Encoding::Undecided) return {};
  return std::span<char>(source.buffer + source.begin, source.end - source.begin);
}

/// Passes over the first `bytes` bytes of the unread text as `lines` lines, which the caller has
/// read itself: whole lines (each ending in an LF and at most kLineLimit bytes long once folded),
/// holding no zero byte and no 0x1A. Counts them as line reads, as next_input_line would.
void pass_lines(LineSource& source, std::size_t bytes, std::int64_t lines);

/// Raises line_counter and hands out the text of the next line, with its LF when it has one.
/// The view stays valid until the next call.
inline LineStatus next_input_line(LineSource& source, std::string_view& line) {
  // Most lines lie whole in the buffer, end in an LF within the limit and hold no zero byte.
  // Those are cut here, inline; every other line is left to the slow path.
  assert(line_source_invariant(source));
  char* const start = source.buffer + source.begin;
  const std::size_t window = std::min(source.end - source.begin, kLineLimit);
  const void* newline = window > 0 ? std::memchr(start, '\n', window) : nullptr;
  if (newline == nullptr) return next_input_line_slow(source, line);
  const auto consumed = static_cast<std::size_t>(static_cast<const char*>(newline) - start) + 1;
  // next_zero is at most searched_end, so a line that runs past what is searched takes the slow
  // path as well.
  if (source.next_zero < source.begin + consumed) return next_input_line_slow(source, line);

  ++source.line_counter;
  source.begin += consumed;
  line = std::string_view(start, fold_crlf(start, consumed));
  return LineStatus::Line;
}

}  // namespace quillon
