#pragma once

// The writer: output lines gathered in one large buffer that is handed on in big blocks, going on
// after short and interrupted writes. The output is text: every LF in it goes out as CR LF. Since
// the fields of a record never hold an LF, the only LF is the one that ends each line.

#include <cstddef>
#include <cstdint>
#include <span>
#include <string_view>

#include "output/output_line.h"
#include "platform/byte_io.h"
#include "reader/area_record.h"

namespace quillon {

/// Bytes gathered before they are handed on.
inline constexpr std::size_t kDefaultOutputBufferSize = 256 * 1024;

struct OutputWriter {
  WriteSome write = nullptr;
  void* context = nullptr;
  char* buffer = nullptr;
  std::size_t capacity = 0;
  /// Where the buffer is handed on: a starting block while the output is short, then capacity.
  std::size_t limit = 0;
  std::size_t used = 0;
  std::uint64_t bytes_written = 0;
  /// Set by the first failed write; nothing is written after it.
  bool failed = false;
};

/// Prepares `out` to gather its bytes in `buffer`, which the caller keeps for as long as `out`
/// is used and which holds at least kLongestOutputLine bytes, and to hand them to
/// `write`/`context`.
void open_output_writer(OutputWriter& out, WriteSome write, void* context, std::span<char> buffer);

/// Appends one output line for `record`, whose fields hold no LF and at most a line each.
/// Returns false once writing has failed.
bool write_record(OutputWriter& out, const AreaRecord& record);

/// Hands on whatever is buffered, going on after short and interrupted writes. Returns false
/// once writing has failed.
bool flush_output(OutputWriter& out);

// The fast way appends its records straight into the buffer.

/// The free part of the buffer, [begin, end): where the next bytes go, and where the buffer is
/// handed on. Nothing may be written at or past `end`.
struct OutputRoom {
  char* begin = nullptr;
  char* end = nullptr;
};

/// The free part of the buffer, flushed first when fewer than `bytes` bytes are free (a small
/// buffer may have fewer even then). Empty once writing has failed.
OutputRoom output_room(OutputWriter& out, std::size_t bytes);

/// Takes the bytes appended from the start of the free part up to `end` into the output.
void commit_output(OutputWriter& out, const char* end);

/// Whether writing has failed: nothing more is written then.
inline bool output_failed(const OutputWriter& out) {
  return out.failed;
}

}  // namespace quillon
