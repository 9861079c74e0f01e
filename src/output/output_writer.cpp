#include "output/output_writer.h"

#include <cassert>
#include <cerrno>
#include <cstring>
#include <string_view>

namespace quillon {

namespace {

// Hands all `size` bytes to the writer's sink: a short write goes on with the rest, an
// interrupted one is made again.
bool write_all(const OutputWriter& out, const char* data, std::size_t size) {
  while (size > 0) {
    const std::ptrdiff_t count = out.write(out.context, data, size);
    if (count < 0 && errno == EINTR) continue;
    if (count <= 0) return false;
    data += count;
    size -= static_cast<std::size_t>(count);
  }
  return true;
}

// Copies a field of `size` bytes to `to` and returns the end of the copy. Most fields are
// between 4 and 32 bytes long: those take two fixed-size copies that overlap in the middle, which
// compile to a few loads and stores instead of a call, and read nothing outside the field.
char* copy_field(char* to, std::string_view field) {
  const char* const from = field.data();
  const std::size_t size = field.size();
  if (size >= 16) {
    if (size > 32) {
      std::memcpy(to, from, size);
    } else {
      std::memcpy(to, from, 16);
      std::memcpy(to + size - 16, from + size - 16, 16);
    }
  } else if (size >= 8) {
    std::memcpy(to, from, 8);
    std::memcpy(to + size - 8, from + size - 8, 8);
  } else if (size >= 4) {
    std::memcpy(to, from, 4);
    std::memcpy(to + size - 4, from + size - 4, 4);
  } else {
    for (std::size_t i = 0; i < size; ++i) to[i] = from[i];
  }
  return to + size;
}

}  // namespace

void open_output_writer(OutputWriter& out, WriteSome write, void* context, std::span<char> buffer) {
  assert(buffer.size() >= kLongestOutputLine);
  out = OutputWriter{};
  out.write = write;
  out.context = context;
  out.buffer = buffer.data();
  out.capacity = buffer.size();
  out.limit = next_block_size(0, out.capacity);
}

bool write_record(OutputWriter& out, const AreaRecord& record) {
  const std::string_view tag = record.areatag;
  const std::string_view description = record.areadescription;
  // Fields hold no LF, so the line end is the only LF written, and it goes out as CR LF.
  assert(tag.find('\n') == std::string_view::npos);
  assert(description.find('\n') == std::string_view::npos);
  const std::size_t size = tag.size() + description.size() + kOutputLineFrame;
  assert(size <= kLongestOutputLine);
  if (out.limit - out.used < size) flush_output(out);
  if (out.failed) return false;

  put_output_line(out.buffer + out.used, tag, description, copy_field);
  out.used += size;
  return true;
}

bool flush_output(OutputWriter& out) {
  if (out.failed) return false;
  if (out.used > 0 && !write_all(out, out.buffer, out.used)) out.failed = true;
  out.bytes_written += out.used;
  out.used = 0;
  // Like the line source, a short output is handed on in starting blocks over the same pages.
  out.limit = next_block_size(out.bytes_written, out.capacity);
  return !out.failed;
}

OutputRoom output_room(OutputWriter& out, std::size_t bytes) {
  if (out.limit - out.used < bytes) flush_output(out);
  if (out.failed) return OutputRoom{};
  return OutputRoom{out.buffer + out.used, out.buffer + out.limit};
}

void commit_output(OutputWriter& out, const char* end) {
  assert(end >= out.buffer + out.used && end <= out.buffer + out.limit);
  out.used = static_cast<std::size_t>(end - out.buffer);
}

}  // namespace quillon
