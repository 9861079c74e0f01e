/*
 * Instantiates the conversion loop and a one-window classification for the ClassifySse2
 * classifier.
 */
#include "driver/simple_lines_loop.h"
#include "reader/classify_sse2.h"

namespace quillon {

void convert_simple_lines_sse2(RecordReader& reader, OutputWriter& out,
                               std::int64_t& records_written) {
  // On return the reader stands at the first line not taken, which may be the one it started at.
  convert_lines<ClassifySse2>(reader, out, records_written);
}

ByteClasses<> classify_window_sse2(const char* bytes) {
  return classify_bytes<kEveryClass, ClassifySse2>(bytes);
}

}  // namespace quillon
