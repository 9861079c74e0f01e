// Built with AVX2 (and BMI1 and BMI2, which every processor with AVX2 has), and called only
// where the processor has them. Everything built here is its own: the loop and the layouts'
// rules are instantiated for ClassifyAvx2 alone.
#include "fast/classify_avx2.h"
#include "fast/fast_way_loop.h"

namespace quillon {

LinesTaken convert_lines_avx2(RecordReader& reader, OutputWriter& out, bool tabs) {
  return convert_lines<ClassifyAvx2>(reader, out, tabs);
}

ByteClasses<> classify_window_avx2(const char* bytes) {
  return classify_bytes<kEveryClass, ClassifyAvx2>(bytes);
}

}  // namespace quillon
