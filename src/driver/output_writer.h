#pragma once

// The output side: records in the output layout (tag, comma, the description in double quotes,
// CR LF), gathered in one large buffer that is handed on in big blocks. The output is text: every
// LF in it goes out as CR LF. Since the fields of a record never hold an LF, the only LF is the
// one that ends each line.

#include <cstddef>
#include <cstdint>
#include <span>

#include "reader/line_source.h"
#include "reader/record_reader.h"

namespace quillon {

/// Bytes gathered before they are handed on.
inline constexpr std::size_t kDefaultOutputBufferSize = 256 * 1024;

/// The longest output line: a tag and a description of up to a line each, the comma, the two
/// quotes and CR LF. The buffer holds at least one such line, so a record is copied in one go.
inline constexpr std::size_t kLongestOutputLine = 2 * kLineLimit + 5;

/// Writes at most `size` bytes of `data`, as write(2) does: returns the number written, or -1
/// with errno set. EINTR means nothing was written and the call may be made again.
using WriteSome = std::ptrdiff_t (*)(void* context, const char* data, std::size_t size);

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

}  // namespace quillon
