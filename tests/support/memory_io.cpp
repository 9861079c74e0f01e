#include "support/memory_io.h"

#include <algorithm>
#include <cerrno>
#include <cstring>

namespace quillon_test {

std::ptrdiff_t read_from_memory(void* context, char* buffer, std::size_t size) {
  auto& source = *static_cast<MemorySource*>(context);
  if (source.position >= source.fail_at) return -1;
  const std::size_t count = std::min({size, source.most_per_read, source.fail_at - source.position,
                                      source.bytes.size() - source.position});
  if (count > 0) std::memcpy(buffer, source.bytes.data() + source.position, count);
  source.position += count;
  return static_cast<std::ptrdiff_t>(count);
}

std::ptrdiff_t write_to_memory(void* context, const char* data, std::size_t size) {
  auto& sink = *static_cast<MemorySink*>(context);
  if (sink.interrupt && sink.calls++ % 2 == 0) {
    errno = EINTR;
    return -1;
  }
  if (sink.bytes.size() >= sink.fail_after) {
    errno = ENOSPC;
    return -1;
  }
  const std::size_t count =
      std::min({size, sink.most_per_write, sink.fail_after - sink.bytes.size()});
  sink.bytes.append(data, count);
  return static_cast<std::ptrdiff_t>(count);
}

void open_memory_reader(MemoryReader& memory, quillon::InputFormat format, MemorySource& source,
                        std::size_t block_size) {
  memory.buffer.resize(quillon::line_source_buffer_size(block_size));
  memory.reader.format = format;
  quillon::open_line_source(memory.reader.lines, read_from_memory, &source, memory.buffer);
}

quillon::Conversion convert_in_memory(quillon::InputFormat format, MemorySource& source,
                                      MemorySink& sink, std::size_t block_size,
                                      std::size_t output_buffer_size, quillon::ScanPath path) {
  MemoryReader memory;
  open_memory_reader(memory, format, source, block_size);
  std::vector<char> buffer(output_buffer_size);
  quillon::OutputWriter out;
  quillon::open_output_writer(out, write_to_memory, &sink, buffer);
  return quillon::convert_records(memory.reader, out, path);
}

quillon::Conversion convert_in_memory(quillon::InputFormat format, std::string_view input,
                                      std::string& output, std::size_t block_size,
                                      quillon::ScanPath path) {
  MemorySource source{input};
  MemorySink sink;
  const quillon::Conversion conversion = convert_in_memory(
      format, source, sink, block_size, quillon::kDefaultOutputBufferSize, path);
  output += sink.bytes;
  return conversion;
}

}  // namespace quillon_test
