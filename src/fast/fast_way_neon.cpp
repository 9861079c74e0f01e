// The fast way with NEON, on every 64-bit ARM processor: no other way is built beside it, so
// nothing needs asking when the program runs.
#include "fast/classify_neon.h"
#include "fast/fast_way_loop.h"

namespace quillon {

LinesTaken convert_lines_neon(RecordReader& reader, OutputWriter& out, bool tabs) {
  return fast_loop_of_set<ClassifyNeon>(reader, out, tabs);
}

// For the tests alone (tests/support/classify_window.h), which hold its classes against the bytes.
ByteClasses<> classify_window_neon(const char* bytes) {
  return classify_bytes<kEveryClass, ClassifyNeon>(bytes);
}

}  // namespace quillon
