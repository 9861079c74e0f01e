#include "driver/output_writer.h"

#include <algorithm>
#include <cassert>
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
  // Fields hold no LF, so the line end is the only LF written, and it goes out as CR LF.
  assert(tag.find('\n') == std::string_view::npos);
  assert(description.find('\n') == std::string_view::npos);
  const std::size_t size = tag.size() + description.size() + 5;
  if (out.buffer.size() - out.used < size) flush_output(out);
  if (out.failed) return false;

  if (out.buffer.size() - out.used >= size) {
    // The usual case: the whole line fits, and is copied in without further checks.
    char* at = out.buffer.data() + out.used;
    at = std::copy(tag.begin(), tag.end(), at);
    *at++ = ',';
    *at++ = '"';
    at = std::copy(description.begin(), description.end(), at);
    std::memcpy(at, "\"\r\n", 3);
    out.used += size;
    return true;
  }
  // A buffer smaller than the line (only ever set up by tests) takes it piece by piece.
  put(out, tag.data(), tag.size());
  put(out, ",\"", 2);
  put(out, description.data(), description.size());
  put(out, "\"\r\n", 3);
  return !out.failed;
}

bool flush_output(OutputWriter& out) {
  if (out.failed) return false;
  if (out.used > 0 && !out.write(out.context, out.buffer.data(), out.used)) out.failed = true;
  out.used = 0;
  return !out.failed;
}

bool write_to_string(void* context, const char* data, std::size_t size) {
  static_cast<std::string*>(context)->append(data, size);
  return true;
}

}  // namespace quillon
