/*
 * Feeds conversions from memory and collects their output there, with traps behind both buffers.
 * Each read lifts the trap in the line source's buffer, copies bytes in and sets it again behind
 * them; each write first checks that the bytes past the writer's room still hold their pattern.
 * Source and sink know their reader and writer by pointer, so these must stay in place while in
 * use. On top of this, a whole conversion runs by one way, or by every available way with the
 * general one as the yardstick.
 */
#include "support/memory_io.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#if defined(__has_feature)
#if __has_feature(address_sanitizer)
#define QUILLON_TEST_ASAN 1
#endif
#endif
#if defined(__SANITIZE_ADDRESS__)
// Where both tests hold, the macro is defined twice, which is allowed because the definitions are
// identical.
#define QUILLON_TEST_ASAN 1
#endif
#if QUILLON_TEST_ASAN
#include <sanitizer/asan_interface.h>
#endif
#if defined(__unix__) || defined(__APPLE__)
#include <sys/mman.h>
#include <unistd.h>
#define QUILLON_TEST_FENCE 1
#endif

namespace quillon_test {

namespace {

// Bytes that change what a reader of them finds: line ends first, then what the layouts look
// for. They fill what a reader running past the data could reach, a line and more; the rest of
// the buffer is left as it is, and only poisoned.
constexpr std::string_view kGuardPattern = "\n \"\".,\t*\r\n";
constexpr std::size_t kGuardedReach = 2 * quillon::kLineLimit;

// Built on the first call. Whole patterns are appended until the reach is covered, so the string
// may run a little over kGuardedReach but is never shorter, as the copy in guard_past needs.
const std::string& guard_bytes() {
  static const std::string bytes = [] {
    std::string repeated;
    while (repeated.size() < kGuardedReach) repeated += kGuardPattern;
    return repeated;
  }();
  return bytes;
}

void make_readable(const quillon::LineSource& lines) {
#if QUILLON_TEST_ASAN
  ASAN_UNPOISON_MEMORY_REGION(lines.buffer, lines.capacity);
#else
  static_cast<void>(lines);
#endif
}

// Makes the bytes of the line source's buffer from `from` on unreadable. Not while the first
// bytes may yet be UTF-16 (a mark, or a zero byte among the first four): deciding so moves the
// bytes read to the back of the buffer.
void guard_past(const quillon::LineSource& lines, char* from) {
  const auto* first = reinterpret_cast<const unsigned char*>(lines.buffer);
  const std::size_t size = static_cast<std::size_t>(from - lines.buffer);
  // The bytes 'T', 0, 'A', 0 have a zero at index 1, so the guard is left out for now; plain ASCII
  // text gets it at once.
  if (lines.encoding == quillon::LineSource::Encoding::Undecided &&
      ((size > 0 && first[0] >= 0xFE) ||
       std::memchr(first, 0, std::min<std::size_t>(size, 4)) != nullptr)) {
    return;
  }
  char* const end = lines.buffer + lines.capacity;
  // Near the buffer's end the copy is cut to the space left, while the poison below covers
  // everything up to the end.
  std::memcpy(from, guard_bytes().data(),
              std::min(kGuardedReach, static_cast<std::size_t>(end - from)));
#if QUILLON_TEST_ASAN
  ASAN_POISON_MEMORY_REGION(from, static_cast<std::size_t>(end - from));
#endif
}

// The bytes after a writer's buffer that its guard covers: more than the widest copy past a
// field and a record's frame.
constexpr std::size_t kOutputGuard = 4096;

}  // namespace

std::ptrdiff_t read_from_memory(void* context, char* buffer, std::size_t size) {
  auto& source = *static_cast<MemorySource*>(context);
  // Must come before the copy, which writes where the previous read may have left poison.
  if (source.guarded != nullptr) make_readable(*source.guarded);
  const bool failed = source.position >= source.fail_at;
  std::size_t count = 0;
  if (!failed) {
    // With `fail_at` 10, `most_per_read` 4 and 20 bytes held, the reads give 4, 4 and 2, then -1.
    // When the bytes run out before `fail_at`, the count is 0, the end of the input.
    count = std::min({size, source.most_per_read, source.fail_at - source.position,
                      source.bytes.size() - source.position});
    if (count > 0) std::memcpy(buffer, source.bytes.data() + source.position, count);
    source.position += count;
  }
  // Done after a failed or empty read too; the guard then starts at `buffer` itself.
  if (source.guarded != nullptr) guard_past(*source.guarded, buffer + count);
  return failed ? -1 : static_cast<std::ptrdiff_t>(count);
}

void open_memory_lines(quillon::LineSource& lines, MemorySource& source, std::span<char> buffer) {
  quillon::open_line_source(lines, read_from_memory, &source, buffer);
  source.guarded = &lines;
}

std::ptrdiff_t write_to_memory(void* context, const char* data, std::size_t size) {
  auto& sink = *static_cast<MemorySink*>(context);
  check_output_guard(sink);
  // The count moves only while `interrupt` is set, and the first call is interrupted, so a retry
  // straight after it gets through.
  if (sink.interrupt && sink.calls++ % 2 == 0) {
    errno = EINTR;
    return -1;
  }
  if (sink.bytes.size() >= sink.fail_after) {
    errno = ENOSPC;
    return -1;
  }
  // `fail_after` exceeds the size here, so the subtraction cannot wrap; the last write before the
  // failure may be a short one.
  const std::size_t count =
      std::min({size, sink.most_per_write, sink.fail_after - sink.bytes.size()});
  sink.bytes.append(data, count);
  return static_cast<std::ptrdiff_t>(count);
}

// The body runs before the vector frees its memory, so the poison is gone by then.
GuardedBuffer::~GuardedBuffer() {
#if QUILLON_TEST_ASAN
  ASAN_UNPOISON_MEMORY_REGION(bytes.data(), bytes.size());
#endif
}

void open_memory_writer(quillon::OutputWriter& out, MemorySink& sink, GuardedBuffer& buffer,
                        std::size_t capacity) {
  buffer.bytes.resize(capacity + kOutputGuard);
  // Nothing is written past the room, which never shrinks: its end starts the guard, and the
  // bytes from there on keep the pattern for as long as the writer is used.
  for (std::size_t i = 0; i < buffer.bytes.size(); ++i) {
    // The pattern is counted from the buffer's start, so the check can work out any byte from its
    // index alone: byte 23 must hold character 3.
    buffer.bytes[i] = kGuardPattern[i % kGuardPattern.size()];
  }
#if QUILLON_TEST_ASAN
  // Poison starts at the capacity only. Bytes between the writer's limit and its capacity are
  // watched by the pattern alone.
  ASAN_POISON_MEMORY_REGION(buffer.bytes.data() + capacity, kOutputGuard);
#endif
  quillon::open_output_writer(out, write_to_memory, &sink,
                              std::span<char>(buffer.bytes.data(), capacity));
  sink.guarded = &out;
  sink.guarded_end = buffer.bytes.size();
}

void check_output_guard(const MemorySink& sink) {
  if (sink.guarded == nullptr) return;
  const quillon::OutputWriter& out = *sink.guarded;
#if QUILLON_TEST_ASAN
  // The loop below reads the guard itself, so the poison is lifted for it and put back afterwards.
  ASAN_UNPOISON_MEMORY_REGION(out.buffer + out.capacity, sink.guarded_end - out.capacity);
#endif
  for (std::size_t i = out.limit; i < sink.guarded_end; ++i) {
    if (out.buffer[i] != kGuardPattern[i % kGuardPattern.size()]) {
      std::fprintf(stderr, "the writer wrote past its room, at byte %zu of %zu (room %zu)\n", i,
                   out.capacity, out.limit);
      std::abort();
    }
  }
#if QUILLON_TEST_ASAN
  ASAN_POISON_MEMORY_REGION(out.buffer + out.capacity, sink.guarded_end - out.capacity);
#endif
}

FencedBytes::~FencedBytes() {
#if QUILLON_TEST_FENCE
  if (mapping_ != nullptr) munmap(mapping_, mapped_);
#endif
}

void FencedBytes::resize(std::size_t size) {
#if QUILLON_TEST_FENCE
  if (mapping_ != nullptr) munmap(mapping_, mapped_);
  // The pages that hold `size` bytes, and one after them that no one may touch; the bytes end
  // where that page begins.
  const auto page = static_cast<std::size_t>(sysconf(_SC_PAGESIZE));
  // With pages of 4096, 5000 bytes give `held` 8192 and a mapping of 12288; the data starts at
  // offset 3192 and ends at 8192, where the fence begins. Size 0 maps the fence alone.
  const std::size_t held = (size + page - 1) / page * page;
  mapped_ = held + page;
  mapping_ = mmap(nullptr, mapped_, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
  if (mapping_ == MAP_FAILED || mprotect(static_cast<char*>(mapping_) + held, page, PROT_NONE)) {
    std::perror("a fenced buffer for the tests");
    std::abort();
  }
  data_ = static_cast<char*>(mapping_) + (held - size);
#else
  // Zero-filled, as fresh anonymous pages are in the other branch.
  plain_.assign(size, '\0');
  data_ = plain_.data();
#endif
  size_ = size;
}

void open_memory_reader(MemoryReader& memory, quillon::InputFormat format, MemorySource& source,
                        std::size_t block_size) {
  // The resize comes before bytes() is taken below, since it replaces the memory that the span
  // points to.
  memory.buffer.resize(quillon::line_source_buffer_size(block_size));
  memory.reader.format = format;
  open_memory_lines(memory.reader.lines, source, memory.buffer.bytes());
}

quillon::Conversion convert_in_memory(quillon::InputFormat format, MemorySource& source,
                                      MemorySink& sink, std::size_t block_size,
                                      std::size_t output_buffer_size, quillon::Way way) {
  MemoryReader memory;
  open_memory_reader(memory, format, source, block_size);
  GuardedBuffer buffer;
  quillon::OutputWriter out;
  open_memory_writer(out, sink, buffer, output_buffer_size);
  const quillon::Conversion conversion = quillon::convert_records(memory.reader, out, way);
  // Catches what was written past the room after the last call to write_to_memory, which no later
  // write would check.
  check_output_guard(sink);
  // `out` and `buffer` end with this function while the sink is the caller's, so its pointer must
  // not outlive them.
  sink.guarded = nullptr;
  return conversion;
}

quillon::Conversion convert_in_memory(quillon::InputFormat format, std::string_view input,
                                      std::string& output, std::size_t block_size,
                                      quillon::Way way) {
  MemorySource source{input};
  MemorySink sink;
  const quillon::Conversion conversion =
      convert_in_memory(format, source, sink, block_size, quillon::kDefaultOutputBufferSize, way);
  // Appended however the conversion ended, so after a format error it holds what was written up to
  // then.
  output += sink.bytes;
  return conversion;
}

const char* way_name(quillon::Way way) {
  switch (way) {
    case quillon::Way::General:
      return "the general way";
    case quillon::Way::Sse2:
      return "SSE2";
    case quillon::Way::Avx2:
      return "AVX2";
    case quillon::Way::Avx512:
      return "AVX512";
    case quillon::Way::Neon:
      return "NEON";
  }
  return "?";
}

std::vector<quillon::Way> available_ways() {
  std::vector<quillon::Way> ways;
  // General stands first because differences_between_ways takes the first result as its reference.
  for (quillon::Way way : {quillon::Way::General, quillon::Way::Sse2, quillon::Way::Avx2,
                           quillon::Way::Avx512, quillon::Way::Neon}) {
    if (quillon::way_available(way)) ways.push_back(way);
  }
  return ways;
}

std::string differences_between_ways(quillon::InputFormat format, std::string_view input,
                                     std::size_t block_size, std::size_t output_buffer_size) {
  std::string expected;
  quillon::Conversion reference;
  for (quillon::Way way : available_ways()) {
    // Fresh for each way, since a conversion moves the source's position and fills the sink.
    MemorySource source{input};
    MemorySink sink;
    const quillon::Conversion got =
        convert_in_memory(format, source, sink, block_size, output_buffer_size, way);
    if (way == quillon::Way::General) {
      expected = sink.bytes;
      reference = got;
      continue;
    }
    const std::string name = way_name(way);
    if (sink.bytes != expected) {
      std::size_t at = 0;
      // When one output is the start of the other, `at` stops at the shorter length, where substr
      // still gives an empty string.
      while (at < sink.bytes.size() && at < expected.size() && sink.bytes[at] == expected[at]) {
        ++at;
      }
      return name + ": the output differs from byte " + std::to_string(at) + " on: [" +
             sink.bytes.substr(at, 40) + "] against [" + expected.substr(at, 40) + "]";
    }
    if (got.end != reference.end || got.records_written != reference.records_written ||
        got.line_counter != reference.line_counter) {
      return name + ": the run ends otherwise (" + std::to_string(got.records_written) +
             " records, line " + std::to_string(got.line_counter) + ", against " +
             std::to_string(reference.records_written) + ", line " +
             std::to_string(reference.line_counter) + ")";
    }
  }
  return "";
}

}  // namespace quillon_test
