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
  put_text(out, record.areatag);
  put(out, ",\"", 2);
  put_text(out, record.areadescription);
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
