#include "fast/fast_way.h"

#include <algorithm>

namespace quillon {

namespace {

// The most records the general way reads before the fast way is tried again.
constexpr int kLongestWait = 64;

using FastLoop = LinesTaken (*)(RecordReader&, OutputWriter&, bool);

// What a fast way built here runs; nothing for one this build lacks.
FastLoop fast_loop_of(Way way) {
  switch (way) {
    case Way::General:
      break;
    case Way::Sse2:
#if QUILLON_FAST_WAY_SSE2
      return convert_lines_sse2;
#else
      break;
#endif
    case Way::Avx2:
#if QUILLON_FAST_WAY_AVX2
      return convert_lines_avx2;
#else
      break;
#endif
    case Way::Avx512:
#if QUILLON_FAST_WAY_AVX512
      return convert_lines_avx512;
#else
      break;
#endif
    case Way::Neon:
#if QUILLON_FAST_WAY_NEON
      return convert_lines_neon;
#else
      break;
#endif
  }
  return nullptr;
}

}  // namespace

bool way_available(Way way) {
  switch (way) {
    case Way::General:
      return true;
    case Way::Sse2:
      return QUILLON_FAST_WAY_SSE2 != 0;
    case Way::Avx2:
#if QUILLON_FAST_WAY_AVX2
      return processor_has_avx2();
#else
      return false;
#endif
    case Way::Avx512:
#if QUILLON_FAST_WAY_AVX512
      return processor_has_avx512();
#else
      return false;
#endif
    case Way::Neon:
      return QUILLON_FAST_WAY_NEON != 0;
  }
  return false;
}

DecodeUtf16 utf16_decoder_of(Way way) {
#if QUILLON_FAST_WAY_AVX2
  if (way == Way::Avx2) return decode_utf16_avx2;
#endif
#if QUILLON_FAST_WAY_AVX512
  if (way == Way::Avx512) return decode_utf16_avx2;
#endif
  (void)way;
  return decode_utf16;
}

Way fastest_way() {
  if (way_available(Way::Neon)) return Way::Neon;
  if (QUILLON_CHOOSE_AVX512 && way_available(Way::Avx512)) return Way::Avx512;
  if (way_available(Way::Avx2)) return Way::Avx2;
  if (way_available(Way::Sse2)) return Way::Sse2;
  return Way::General;
}

void convert_lines_fast(FastWay& fast, RecordReader& reader, OutputWriter& out,
                        std::int64_t& records_written) {
  if (fast.way == Way::General) return;
  if (fast.wait > 0) {
    --fast.wait;
    return;
  }
  const FastLoop loop = fast_loop_of(fast.way);
  if (loop == nullptr) return;
  LinesTaken taken;
  for (;;) {
    taken = loop(reader, out, fast.tabs);
    records_written += taken.records;
    if (!taken.tab_met) break;
    // Most lists hold no tab, and save the class; this one goes on with it. Tabs are then
    // classified, so this runs at most twice.
    fast.tabs = true;
  }
  if (taken.lines == 0 && taken.refused) {
    fast.wait = fast.next_wait;
    fast.next_wait = std::min(2 * fast.next_wait, kLongestWait);
  } else {
    fast.next_wait = 1;
  }
}

}  // namespace quillon
