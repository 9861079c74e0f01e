// Built with AVX2 (and BMI1 and BMI2, which every processor with AVX2 has), and called only
// where the processor has them. Everything built here is its own: the loop and the layouts'
// rules are instantiated for ClassifyAvx2 alone.
#include "driver/simple_lines_loop.h"
#include "reader/classify_avx2.h"

namespace quillon {

void convert_simple_lines_avx2(RecordReader& reader, OutputWriter& out,
                               std::int64_t& records_written) {
  convert_lines<ClassifyAvx2>(reader, out, records_written);
}

ByteClasses<> classify_window_avx2(const char* bytes) {
  return classify_bytes<kEveryClass, ClassifyAvx2>(bytes);
}

}  // namespace quillon
