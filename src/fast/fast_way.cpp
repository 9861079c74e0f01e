#include "fast/fast_way.h"

#include <algorithm>

namespace quillon {

namespace {

// The most records the general way reads before the fast way is tried again.
constexpr int kLongestWait = 64;

// What a fast way built here runs; nothing for one this build lacks.
struct WayFunctions {
  LinesTaken (*convert_lines)(RecordReader&, OutputWriter&, bool) = nullptr;
  ByteClasses<> (*classify_window)(const char*) = nullptr;
};

WayFunctions functions_of(Way way) {
  switch (way) {
    case Way::General:
      break;
    case Way::Sse2:
#if QUILLON_FAST_WAY_SSE2
      return {convert_lines_sse2, classify_window_sse2};
#else
      break;
#endif
    case Way::Avx2:
#if QUILLON_FAST_WAY_AVX2
      return {convert_lines_avx2, classify_window_avx2};
#else
      break;
#endif
    case Way::Neon:
#if QUILLON_FAST_WAY_NEON
      return {convert_lines_neon, classify_window_neon};
#else
      break;
#endif
  }
  return {};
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
    case Way::Neon:
      return QUILLON_FAST_WAY_NEON != 0;
  }
  return false;
}

ByteClasses<> classify_window(Way way, const char* bytes) {
  const WayFunctions functions = functions_of(way);
  return functions.classify_window != nullptr ? functions.classify_window(bytes) : ByteClasses<>{};
}

Way choose_way(bool built_sse2, bool built_avx2, bool built_neon, bool processor_has_avx2) {
  if (built_neon) return Way::Neon;
  if (built_avx2 && processor_has_avx2) return Way::Avx2;
  if (built_sse2) return Way::Sse2;
  return Way::General;
}

Way fastest_way() {
  return choose_way(QUILLON_FAST_WAY_SSE2 != 0, QUILLON_FAST_WAY_AVX2 != 0,
                    QUILLON_FAST_WAY_NEON != 0, way_available(Way::Avx2));
}

void convert_lines_fast(FastWay& fast, RecordReader& reader, OutputWriter& out,
                        std::int64_t& records_written) {
  if (fast.way == Way::General) return;
  if (fast.wait > 0) {
    --fast.wait;
    return;
  }
  ++fast.tries;
  const auto convert_lines = functions_of(fast.way).convert_lines;
  if (convert_lines == nullptr) return;
  LinesTaken taken;
  for (;;) {
    taken = convert_lines(reader, out, fast.tabs);
    fast.lines_taken += taken.lines;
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
