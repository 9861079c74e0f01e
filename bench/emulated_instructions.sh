#!/usr/bin/env bash
# Instructions a byte on 64-bit ARM, counted under qemu-user: quillon with the NEON way and with
# the general way alone, cross-built (cmake/aarch64-linux-gnu.cmake), on a plain list and a list
# of short lines of each layout (bench/make_list.cpp, KIB KiB). qemu runs one instruction a step
# and logs each step (-singlestep -d nochain,exec), so the steps logged are the instructions run,
# user space only; the run on an empty list is subtracted. Each output is checked against the
# native build's.
# An emulator's counts are no timing: nothing here says how fast a real processor is.
#
# The builds are $QUILLON_BENCH_BUILD (default: build-bench in the source) and the same name with
# -aarch64-neon and -aarch64-general. The figures also go to docs/performance.md (bench/page.sh).
#
#   bench/emulated_instructions.sh [KIB]
set -euo pipefail
source "$(dirname "$0")/page.sh"
page_command "$@"
kib=${1:-256}
top=$(cd "$(dirname "$0")/.." && pwd)
build=${QUILLON_BENCH_BUILD:-$top/build-bench}
command -v qemu-aarch64 >/dev/null || { echo "qemu-aarch64 is needed (Debian: qemu-user)"; exit 1; }

cmake -S "$top" -B "$build" -DCMAKE_BUILD_TYPE=Release -DQUILLON_BUILD_TESTS=OFF >/dev/null
cmake --build "$build" -j "$(nproc)" --target quillon quillon_make_list >/dev/null
for way in neon general; do
  fast=ON
  [ $way = general ] && fast=OFF
  cmake -S "$top" -B "$build-aarch64-$way" -DCMAKE_BUILD_TYPE=Release \
    -DCMAKE_TOOLCHAIN_FILE="$top/cmake/aarch64-linux-gnu.cmake" -DQUILLON_BUILD_TESTS=OFF \
    -DQUILLON_FAST_WAY=$fast -Wno-dev >/dev/null
  cmake --build "$build-aarch64-$way" -j "$(nproc)" --target quillon >/dev/null
done

work=$(mktemp -d "${TMPDIR:-/tmp}/quillon-emulated.XXXXXX")
trap 'rm -rf "$work"' EXIT
cd "$work"
: > empty.lst

# The instructions one run takes.
count() {
  qemu-aarch64 -L /usr/aarch64-linux-gnu -singlestep -d nochain,exec -D /dev/fd/3 \
    "$build-aarch64-$1/quillon" "$2" "$3" "$4" 3>&1 >/dev/null | grep -c '^Trace'
}

{
printf '%-8s %12s %12s %12s %12s   (instructions a byte, %s KiB lists)\n' layout \
  'plain NEON' general 'short NEON' general "$kib"
for layout in A B C D E F; do
  row=$layout
  for shape in plain short; do
    "$build/quillon_make_list" "$layout" $((kib * 1024)) 1 $shape > list.lst
    "$build/quillon" "$layout" list.lst native.out >/dev/null
    bytes=$(stat -c %s list.lst)
    for way in neon general; do
      empty=$(count $way "$layout" empty.lst empty.out)
      full=$(count $way "$layout" list.lst emulated.out)
      cmp -s native.out emulated.out || { echo "$way: the output differs in $layout, $shape"; exit 1; }
      row="$row $(awk -v full="$full" -v empty="$empty" -v bytes="$bytes" \
        'BEGIN { printf "%.2f", (full - empty) / bytes }')"
    done
  done
  printf '%-8s %12s %12s %12s %12s\n' $row
done
} | tee "$work/report"
page_compiler=$(sed -n 's/^CMAKE_CXX_COMPILER:[A-Z]*=//p' "$build-aarch64-neon/CMakeCache.txt")
page_section "emulated_instructions.sh" "$work/report"
