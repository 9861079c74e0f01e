#include "driver/output_writer.h"

#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <string_view>

namespace quillon {

namespace {

void put(OutputWriter& out, const char* data, std::size_t size) {
  while (size > 0 && !out.failed) {
    if (out.used == out.buffer.size() && !flush_output(out)) return;
    const std::size_t count = std::min(size, out.buffer.size() - out.used);
    std::memcpy(out.buffer.data() + out.used, data, count);
    out.used += count;
    data += count;
    size -= count;
  }
}

// Field bytes go out unchanged, but for LF, which the output's text mode writes as CR LF.
void put_text(OutputWriter& out, std::string_view text) {
  while (!text.empty()) {
    const void* newline = std::memchr(text.data(), '\n', text.size());
    if (!newline) {
      put(out, text.data(), text.size());
      return;
    }
    const std::size_t length =
        static_cast<std::size_t>(static_cast<const char*>(newline) - text.data());
    put(out, text.data(), length);
    put(out, "\r\n", 2);
    text.remove_prefix(length + 1);
  }
}

}  // namespace

void open_output_writer(OutputWriter& out, WriteBytes write, void* context,
                        std::size_t buffer_size) {
  out = OutputWriter{};
  out.write = write;
  out.context = context;
  out.buffer.resize(std::max<std::size_t>(buffer_size, 1));
}

bool write_record(OutputWriter& out, const AreaRecord& record) {
  const std::string_view tag = record.areatag;
  const std::string_view description = record.areadescription;
  const std::size_t size = tag.size() + description.size() + 5;
  if (out.buffer.size() - out.used < size) flush_output(out);
  if (out.failed) return false;

  // The usual case: the line fits the buffer as it is. Copy it in one go, then look once for an
  // LF inside the fields, which the slow way below turns into CR LF.
  char* line = out.buffer.data() + out.used;
  if (out.buffer.size() - out.used >= size) {
    char* at = line;
    at = std::copy(tag.begin(), tag.end(), at);
    *at++ = ',';
    *at++ = '"';
    at = std::copy(description.begin(), description.end(), at);
    if (!std::memchr(line, '\n', static_cast<std::size_t>(at - line))) {
      std::memcpy(at, "\"\r\n", 3);
      out.used += size;
      return true;
    }
  }
  put_text(out, tag);
  put(out, ",\"", 2);
  put_text(out, description);
  put(out, "\"\r\n", 3);
  return !out.failed;
}

bool flush_output(OutputWriter& out) {
  if (out.failed) return false;
  if (out.used > 0 && !out.write(out.context, out.buffer.data(), out.used)) out.failed = true;
  out.used = 0;
  return !out.failed;
}

bool write_to_fd(void* context, const char* data, std::size_t size) {
  const int fd = *static_cast<const int*>(context);
  while (size > 0) {
    const ssize_t count = ::write(fd, data, size);
    if (count < 0 && errno == EINTR) continue;
    if (count <= 0) return false;
    data += count;
    size -= static_cast<std::size_t>(count);
  }
  return true;
}

bool write_to_string(void* context, const char* data, std::size_t size) {
  static_cast<std::string*>(context)->append(data, size);
  return true;
}

}  // namespace quillon
