#pragma once

// The benchmark's and the corpus's source of chance: a small generator with a seed, so that
// every list it makes can be made again.

#include <cstddef>
#include <cstdint>

namespace quillon_bench {

struct Random {
  std::uint64_t state;
  std::uint32_t next() {
    state = state * 6364136223846793005ull + 1442695040888963407ull;
    return static_cast<std::uint32_t>(state >> 33);
  }
  std::uint32_t below(std::uint32_t n) { return next() % n; }
  bool chance(std::uint32_t percent) { return below(100) < percent; }
  template <class T, std::size_t N>
  const T& pick(const T (&items)[N]) {
    return items[below(N)];
  }
};

}  // namespace quillon_bench
