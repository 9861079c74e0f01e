# Sourced by bench/stepped_instructions.sh and bench/avx512_time.sh, which set $top (the source)
# and $build: stops where the processor (or the system) has no AVX-512BW, and builds the program
# three ways: as it is ($build: AVX2), choosing AVX-512 ($build-avx512, -DQUILLON_FAST_WAY=AVX512)
# and with the general way alone ($build-general, -DQUILLON_FAST_WAY=OFF).
#
#   avx512_builds [TARGET...]     the targets the build as it is makes beside quillon and the
#                                 list generator

avx512_builds() {
  local flag way
  for flag in avx512f avx512bw; do
    grep -qw $flag /proc/cpuinfo || { echo "the processor (or the system) has no $flag"; exit 1; }
  done
  cmake -S "$top" -B "$build" -DCMAKE_BUILD_TYPE=Release -DQUILLON_BUILD_TESTS=OFF >/dev/null
  cmake --build "$build" -j "$(nproc)" --target quillon quillon_make_list "$@" >/dev/null
  for way in avx512:AVX512 general:OFF; do
    cmake -S "$top" -B "$build-${way%:*}" -DCMAKE_BUILD_TYPE=Release -DQUILLON_BUILD_TESTS=OFF \
      -DQUILLON_FAST_WAY=${way#*:} >/dev/null
    cmake --build "$build-${way%:*}" -j "$(nproc)" --target quillon >/dev/null
  done
}
