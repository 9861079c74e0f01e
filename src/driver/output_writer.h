#pragma once

// The output side: records in the output layout (tag, comma, the description in double quotes,
// CR LF), gathered in one large buffer that is handed on in big blocks. The output is text: every
// LF in it goes out as CR LF. Since the fields of a record never hold an LF, the only LF is the
// one that ends each line.

#include <cstddef>
#include <string>
#include <vector>

#include "reader/record_reader.h"

namespace quillon {

/// Bytes gathered before they are handed on.
inline constexpr std::size_t kDefaultOutputBufferSize = 256 * 1024;

/// Writes all `size` bytes of `data`; returns false when that failed.
using WriteBytes = bool (*)(void* context, const char* data, std::size_t size);

struct OutputWriter {
  WriteBytes write = nullptr;
  void* context = nullptr;
  std::vector<char> buffer;
  std::size_t used = 0;
  /// Set by the first failed write; nothing is written after it.
  bool failed = false;
};

/// Prepares `out` to hand its bytes to `write`/`context`, `buffer_size` bytes at a time.
void open_output_writer(OutputWriter& out, WriteBytes write, void* context,
                        std::size_t buffer_size = kDefaultOutputBufferSize);

/// Appends one output line for `record`, whose fields hold no LF. Returns false once writing has
/// failed.
bool write_record(OutputWriter& out, const AreaRecord& record);

/// Hands on whatever is buffered. Returns false once writing has failed.
bool flush_output(OutputWriter& out);

/// A WriteBytes that appends to the std::string `context` points at.
bool write_to_string(void* context, const char* data, std::size_t size);

}  // namespace quillon
