#!/usr/bin/env bash
# quillon-probe's benchmark: on a list in each layout, its time against six conversions of the
# same list by quillon, in paired, interleaved rounds, median of the ratios: once in each of the
# six layouts (most stop at an early format error), and six times in the list's own layout (each
# converts it whole); and its peak memory at 1 MiB, at 64 MiB and for a gibibyte through a pipe,
# which must stay flat. Checks first that the probe names each list's layout.
#
#   bench/probe.sh [MIB] [ROUNDS]      (defaults: 256 MiB per layout, 7 rounds)
#
# The lists go to a new folder under $QUILLON_BENCH_DIR (default: the system's temporary folder);
# on tmpfs (QUILLON_BENCH_DIR=/dev/shm) the figures show the work rather than the disk. The build
# is $QUILLON_BENCH_BUILD (default: build-bench in the source). The figures also go to
# docs/performance.md (bench/page.sh).
set -euo pipefail
source "$(dirname "$0")/page.sh"
page_command "$@"

mib=${1:-256}
rounds=${2:-7}
top=$(cd "$(dirname "$0")/.." && pwd)
build=${QUILLON_BENCH_BUILD:-$top/build-bench}
layouts="A B C D E F"
cmake -S "$top" -B "$build" -DCMAKE_BUILD_TYPE=Release -DQUILLON_BUILD_TESTS=OFF >/dev/null
cmake --build "$build" -j "$(nproc)" --target quillon quillon-probe quillon_make_list \
  quillon_copy_lines quillon_startup >/dev/null
quillon="$build/quillon"
probe="$build/quillon-probe"
make_list="$build/quillon_make_list"
[ -x /usr/bin/time ] || { echo "GNU time is needed (apt-get install time)"; exit 1; }

work=$(mktemp -d "${QUILLON_BENCH_DIR:-${TMPDIR:-/tmp}}/quillon-probe-bench.XXXXXX")
trap 'rm -rf "$work"' EXIT

# The seconds a command takes, its standard output discarded.
timed() {
  local start=$EPOCHREALTIME
  "$@" > /dev/null || true  # the probe's status is its verdict
  local end=$EPOCHREALTIME
  awk -v a="$start" -v b="$end" 'BEGIN { printf "%.6f\n", b - a }'
}
six_conversions() {  # six_conversions LIST LETTER...: one after another
  local list=$1 start=$EPOCHREALTIME
  shift
  for letter in "$@"; do "$quillon" "$letter" "$list" "$work/out.eco" > /dev/null || true; done
  local end=$EPOCHREALTIME
  awk -v a="$start" -v b="$end" 'BEGIN { printf "%.6f\n", b - a }'
}
median() { sort -g | awk '{ v[NR] = $1 } END { print (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2 }'; }
# The probe's exit status is its verdict (the generated lists hold tags such as "--A1" or "2-78",
# which it doubts), not a failure of the measurement: the last line time prints is the peak.
peak_kib() { { /usr/bin/time -f %M "$@" 2>&1 >/dev/null || true; } | tail -n 1; }

for layout in $layouts; do
  "$make_list" "$layout" $((mib * 1024 * 1024)) > "$work/$layout.lst"
  named=$("$probe" -q "$work/$layout.lst" || true)
  [ "$named" = "$layout" ] || { echo "the probe names $named for a list in layout $layout"; exit 1; }
done

for round in $(seq "$rounds"); do
  for layout in $layouts; do
    list="$work/$layout.lst"
    mine=$(timed "$probe" "$list")
    each=$(six_conversions "$list" $layouts)
    own=$(six_conversions "$list" "$layout" "$layout" "$layout" "$layout" "$layout" "$layout")
    awk -v a="$mine" -v b="$each" 'BEGIN { print a / b }' >> "$work/$layout.each"
    awk -v a="$mine" -v b="$own" 'BEGIN { print a / b }' >> "$work/$layout.own"
    echo "$mine" >> "$work/$layout.seconds"
  done
done

{
echo "$mib MiB per layout, median of $rounds paired, interleaved rounds; $(nproc) cores, $(uname -sm);"
echo "files on $(df --output=fstype "$work" | tail -n 1)"
printf '%-7s %10s %26s %26s\n' layout "probe, s" "x one in each layout" "x six in its own layout"
for layout in $layouts; do
  printf '%-7s %10.3f %26.2f %26.2f\n' "$layout" "$(median < "$work/$layout.seconds")" \
    "$(median < "$work/$layout.each")" "$(median < "$work/$layout.own")"
done
"$make_list" A $((1024 * 1024)) > "$work/small.lst"
"$make_list" A $((64 * 1024 * 1024)) > "$work/medium.lst"
small=$(peak_kib "$probe" "$work/small.lst")
medium=$(peak_kib "$probe" "$work/medium.lst")
huge=$(peak_kib sh -c "'$make_list' A 1073741824 | '$probe' -")
echo "peak memory: 1 MiB $small KiB, 64 MiB $medium KiB, 1 GiB through a pipe $huge KiB"
} | tee "$work/report"
page_section "probe.sh" "$work/report"
