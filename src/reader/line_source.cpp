#include "reader/line_source.h"

#include <algorithm>
#include <cassert>
#include <cstring>

namespace quillon {

namespace {

constexpr char kEndOfText = 0x1A;

// The offset of the first zero byte in [from, to), or `to` when there is none.
std::size_t find_zero(const LineSource& source, std::size_t from, std::size_t to) {
  const char* buffer = source.buffer;
  const void* zero = from < to ? std::memchr(buffer + from, '\0', to - from) : nullptr;
  return zero ? static_cast<std::size_t>(static_cast<const char*>(zero) - buffer) : to;
}

// Moves the bytes not yet handed out to the front of the buffer and reads one block after them.
// Returns false when the read failed.
bool fill(LineSource& source) {
  char* buffer = source.buffer;
  const std::size_t pending = source.end - source.begin;
  if (source.begin > 0) {
    std::memmove(buffer, buffer + source.begin, pending);
    source.next_zero -= source.begin;
    source.begin = 0;
    source.end = pending;
  }
  const std::size_t block = source.bytes_read < kStartingBytes
                                ? std::min(source.block_size, kStartingBlockSize)
                                : source.block_size;
  const std::size_t room = std::min(source.capacity - source.end, block);
  const std::ptrdiff_t count = source.read(source.context, buffer + source.end, room);
  if (count < 0) {
    source.read_failed = true;
    return false;
  }
  std::size_t kept = static_cast<std::size_t>(count);
  source.bytes_read += kept;
  if (kept == 0) {
    source.input_ended = true;
    return true;
  }
  if (const void* stop = std::memchr(buffer + source.end, kEndOfText, kept)) {
    kept = static_cast<std::size_t>(static_cast<const char*>(stop) - (buffer + source.end));
    source.input_ended = true;  // nothing after 0x1A is ever read
  }
  // Zero bytes are looked for once per block rather than once per line.
  if (source.next_zero == source.end) {
    source.next_zero = find_zero(source, source.end, source.end + kept);
  }
  source.end += kept;
  return true;
}

}  // namespace

void open_line_source(LineSource& source, ReadBytes read, void* context, std::span<char> buffer) {
  assert(buffer.size() >= line_source_buffer_size(1));
  source = LineSource{};
  source.read = read;
  source.context = context;
  source.buffer = buffer.data();
  source.capacity = buffer.size();
  source.block_size = buffer.size() - kLineLimit - 1;
}

LineStatus next_input_line_general(LineSource& source, std::string_view& line) {
  ++source.line_counter;
  if (source.read_failed) return LineStatus::ReadError;

  // A line is settled once its LF is in sight or kLineLimit bytes are. Only when the last of
  // those is a CR does the byte after the limit matter, since a CR LF there shrinks to an LF
  // that fits; a line is never held back for a byte it does not need, so a read that fails
  // after it cannot take it away.
  const char* newline = nullptr;
  for (;;) {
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
    if (at < kLineLimit || start[at - 1] == '\r') {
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
    source.next_zero = find_zero(source, source.begin + consumed, source.end);
  }
  source.begin += consumed;
  line = std::string_view(start, length);
  assert(line_source_invariant(source));
  return LineStatus::Line;
}

}  // namespace quillon
