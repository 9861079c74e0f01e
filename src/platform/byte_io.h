#pragma once

// Reads and writes of bytes, as the line source reads its input and the writer hands on its
// output: the function types they go through, whatever the bytes come from or go to (a file, a
// pipe, memory in the tests), and the sizes of their blocks.

#include <algorithm>
#include <cstddef>
#include <cstdint>

namespace quillon {

/// Reads up to `size` bytes into `buffer`. Returns the number read, 0 at the end of the input,
/// or a negative value when reading failed.
using ReadBytes = std::ptrdiff_t (*)(void* context, char* buffer, std::size_t size);

/// Writes at most `size` bytes of `data`, as write(2) does: returns the number written, or -1
/// with errno set. EINTR means nothing was written and the call may be made again.
using WriteSome = std::ptrdiff_t (*)(void* context, const char* data, std::size_t size);

/// Bytes asked for with each read. Converting a 256 MiB list in layout A with blocks (and an
/// output buffer) of 64 KiB took 7% longer than with 256 KiB, and 1 MiB gained 2% for four times
/// the memory.
inline constexpr std::size_t kDefaultBlockSize = 256 * 1024;

/// A short list is read in blocks of at most this many bytes, reusing the same few pages: each
/// page a process touches first costs a fault, and for a list of 200 KiB those faults cost more
/// than its conversion. Once kStartingBytes have been read, reads take whole blocks. The output
/// is handed on alike.
inline constexpr std::size_t kStartingBlockSize = 64 * 1024;
inline constexpr std::uint64_t kStartingBytes = 1024 * 1024;

/// The block to read or write next, of at most `block` bytes, once `bytes_so_far` have passed.
constexpr std::size_t next_block_size(std::uint64_t bytes_so_far, std::size_t block) {
  return bytes_so_far < kStartingBytes ? std::min(block, kStartingBlockSize) : block;
}

}  // namespace quillon
