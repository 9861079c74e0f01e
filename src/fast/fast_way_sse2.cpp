#include "fast/classify_sse2.h"
#include "fast/fast_way_loop.h"

namespace quillon {

LinesTaken convert_lines_sse2(RecordReader& reader, OutputWriter& out, bool tabs) {
  return fast_loop_of_set<ClassifySse2>(reader, out, tabs);
}

// For the tests alone (tests/support/classify_window.h), which hold its classes against the bytes.
ByteClasses<> classify_window_sse2(const char* bytes) {
  return classify_bytes<kEveryClass, ClassifySse2>(bytes);
}

}  // namespace quillon
