#pragma once

// The steps of the fast way's loop that are no template over the classifier: built once, for
// every processor, in a source of their own, and shared by the loop of each instruction set. Were
// they inline in the loop's header, the source built for AVX2 would build its own copy for AVX2,
// and the linker might keep that copy for the others too.

#include <cstddef>

#include "output/output_writer.h"

namespace quillon {

/// Commits the output up to `to` and returns the new free part, flushed first when fewer than
/// `bytes` bytes are free: empty when writing has failed. Kept out of the loop, which rarely
/// needs it.
OutputRoom next_room(OutputWriter& out, char* to, std::size_t bytes);

/// Whether the `lines` lines at `at`, which the fast way did not take, hold a tab.
bool holds_tab(const char* at, const char* text_end, int lines);

}  // namespace quillon
