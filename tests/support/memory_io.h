#pragma once

// Sources and sinks in memory for the tests and the fuzzer: they stand where the files stand in
// a real run, and can be told to deliver little at a time, to be interrupted, or to fail.

#include <cstddef>
#include <cstdint>
#include <limits>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "driver/conversion.h"
#include "output/output_writer.h"
#include "reader/line_source.h"
#include "reader/record_reader.h"

namespace quillon_test {

inline constexpr std::size_t kUnlimited = std::numeric_limits<std::size_t>::max();

/// Bytes held in memory, at most `most_per_read` a read. Once `fail_at` bytes are handed out,
/// every further read fails.
///
/// With `guarded` set to the line source that reads it, the bytes of that source's buffer past
/// those just read are made unreadable after every read: they are filled with line ends, quotes
/// and separators, which change the result of whoever reads them, and under AddressSanitizer
/// poisoned, so that the read itself is reported. open_memory_lines sets it.
struct MemorySource {
  std::string_view bytes;
  std::size_t most_per_read = kUnlimited;
  std::size_t fail_at = kUnlimited;
  std::size_t position = 0;
  const quillon::LineSource* guarded = nullptr;
};

/// A ReadBytes over a MemorySource.
std::ptrdiff_t read_from_memory(void* context, char* buffer, std::size_t size);

/// Prepares `lines` to read `source` into `buffer`, which `source` then guards.
void open_memory_lines(quillon::LineSource& lines, MemorySource& source, std::span<char> buffer);

/// Collects what is written, taking at most `most_per_write` bytes a call. With `interrupt` set,
/// every other call is interrupted (EINTR) before it writes anything. Once `fail_after` bytes
/// are in, every further call fails (ENOSPC), as a disk that fills up.
///
/// With `guarded` set to the writer that writes to it, the bytes of that writer's buffer past its
/// room are checked at every write and by check_output_guard: they hold a pattern from the start,
/// and under AddressSanitizer those past the buffer's capacity are poisoned. A byte written there
/// ends the process with a message, in every build. open_memory_writer sets it.
struct MemorySink {
  std::string bytes{};
  std::size_t most_per_write = kUnlimited;
  std::size_t fail_after = kUnlimited;
  bool interrupt = false;
  std::size_t calls = 0;
  const quillon::OutputWriter* guarded = nullptr;
  std::size_t guarded_end = 0;  // the guard's end, from the start of the writer's buffer
};

/// A WriteSome onto a MemorySink.
std::ptrdiff_t write_to_memory(void* context, const char* data, std::size_t size);

/// A writer's buffer with the guard after it.
struct GuardedBuffer {
  std::vector<char> bytes;
  GuardedBuffer() = default;
  GuardedBuffer(const GuardedBuffer&) = delete;
  GuardedBuffer& operator=(const GuardedBuffer&) = delete;
  ~GuardedBuffer();
};

/// Prepares `out` to write to `sink` through a buffer of `capacity` bytes in `buffer`, which
/// `sink` then guards.
void open_memory_writer(quillon::OutputWriter& out, MemorySink& sink, GuardedBuffer& buffer,
                        std::size_t capacity = quillon::kDefaultOutputBufferSize);

/// Ends the process with a message when the guarded writer of `sink` has written past its room.
void check_output_guard(const MemorySink& sink);

/// Bytes whose end abuts memory that may be neither read nor written, where the system lets the
/// tests make it so (POSIX): a look past them ends the process in every build, not only under
/// AddressSanitizer. Elsewhere, plain bytes.
class FencedBytes {
 public:
  FencedBytes() = default;
  FencedBytes(const FencedBytes&) = delete;
  FencedBytes& operator=(const FencedBytes&) = delete;
  ~FencedBytes();
  /// `size` bytes, their old contents lost.
  void resize(std::size_t size);
  std::span<char> bytes() const { return {data_, size_}; }

 private:
  char* data_ = nullptr;
  std::size_t size_ = 0;
  void* mapping_ = nullptr;
  std::size_t mapped_ = 0;
  std::vector<char> plain_;
};

/// A record reader with the buffer its line source reads into, fenced at its end.
struct MemoryReader {
  FencedBytes buffer;
  quillon::RecordReader reader;
};

/// Prepares `memory` to read `source` in `format`, `block_size` bytes at a time.
void open_memory_reader(MemoryReader& memory, quillon::InputFormat format, MemorySource& source,
                        std::size_t block_size = quillon::kDefaultBlockSize);

/// The whole conversion from `source` to `sink`, as a run does it between its two files, by
/// `way` (the run's by default).
quillon::Conversion convert_in_memory(
    quillon::InputFormat format, MemorySource& source, MemorySink& sink,
    std::size_t block_size = quillon::kDefaultBlockSize,
    std::size_t output_buffer_size = quillon::kDefaultOutputBufferSize,
    quillon::Way way = quillon::fastest_way());

/// The whole conversion of `input`; its output is appended to `output`.
quillon::Conversion convert_in_memory(quillon::InputFormat format, std::string_view input,
                                      std::string& output,
                                      std::size_t block_size = quillon::kDefaultBlockSize,
                                      quillon::Way way = quillon::fastest_way());

/// The name of `way`, for messages.
const char* way_name(quillon::Way way);

/// The ways this build and this processor can take, General first.
std::vector<quillon::Way> available_ways();

/// Converts `input` by every available way, reading `block_size` bytes at a time and gathering
/// the output in `output_buffer_size` bytes, and compares each with the general way: the
/// output, the count, the end and the line number. Returns what differs first, or "" when
/// nothing does.
std::string differences_between_ways(
    quillon::InputFormat format, std::string_view input,
    std::size_t block_size = quillon::kDefaultBlockSize,
    std::size_t output_buffer_size = quillon::kDefaultOutputBufferSize);

}  // namespace quillon_test
