#!/usr/bin/env bash
# The converter's benchmark. Builds the release binary, generates a list in each layout and
# measures, in one run and interleaved so that drift of the machine cancels out:
#   - quillon on each layout, against the copy floor `cat in > out` on the same input;
#   - the floor of any line-by-line converter: a program that only finds each line's end and
#     copies the line out (bench/copy_lines.cpp);
#   - a perl one-liner that converts layout A with a regular expression, as a user might;
#   - the peak resident memory of each, at 16 MiB and at the full size.
# With --callgrind it prints instead the instructions per input byte of each layout, counted by
# valgrind on a 4 MiB list: a figure that does not depend on the machine's load.
#
#   bench/run.sh [--callgrind] [MIB] [ROUNDS]      (defaults: 256 MiB per layout, 5 rounds)
set -euo pipefail

callgrind=false
if [ "${1:-}" = "--callgrind" ]; then
  callgrind=true
  shift
fi
mib=${1:-256}
rounds=${2:-5}
top=$(cd "$(dirname "$0")/.." && pwd)
build="$top/build-bench"
layouts="A B C D E F"

cmake -S "$top" -B "$build" -DCMAKE_BUILD_TYPE=Release -DQUILLON_BUILD_TESTS=OFF >/dev/null
cmake --build "$build" -j "$(nproc)" >/dev/null
quillon="$build/quillon"
make_list="$build/quillon_make_list"
copy_lines="$build/quillon_copy_lines"

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

if $callgrind; then
  command -v valgrind >/dev/null || { echo "valgrind is needed (apt-get install valgrind)"; exit 1; }
  bytes=$((4 * 1024 * 1024))
  printf '%-7s %14s %12s\n' layout instructions "per byte"
  for layout in $layouts; do
    "$make_list" "$layout" "$bytes" > "$work/in.lst"
    size=$(stat -c %s "$work/in.lst")
    count=$(valgrind --tool=callgrind --callgrind-out-file=/dev/null "$quillon" "$layout" \
              "$work/in.lst" "$work/out.eco" 2>&1 >/dev/null | sed -n 's/.*Collected : //p')
    awk -v l="$layout" -v n="$count" -v s="$size" 'BEGIN { printf "%-7s %14d %12.2f\n", l, n, n / s }'
  done
  exit 0
fi

command -v perl >/dev/null || { echo "perl is needed"; exit 1; }
[ -x /usr/bin/time ] || { echo "GNU time is needed (apt-get install time)"; exit 1; }

# What a user would write in place of the converter, for layout A.
one_liner='s/\r?\n\z//; print "$1,\"$2\"\r\n" if /^(\S+) [ .]*(.+?) *$/'

now() { date +%s%N; }
# Runs a command with its output to $work/out, prints the seconds it took.
timed() {
  local start end
  start=$(now)
  "$@" > "$work/out"
  end=$(now)
  rm -f "$work/out" "$work/out.eco"
  awk -v a="$start" -v b="$end" 'BEGIN { printf "%.6f\n", (b - a) / 1e9 }'
}
median() { sort -g | awk '{ v[NR] = $1 } END { print (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2 }'; }
peak_kib() { /usr/bin/time -f %M "$@" 2>&1 >/dev/null | tail -n 1; }

for layout in $layouts; do
  "$make_list" "$layout" $((mib * 1024 * 1024)) > "$work/$layout.lst"
  "$make_list" "$layout" $((16 * 1024 * 1024)) > "$work/$layout.small.lst"
done

for round in $(seq "$rounds"); do
  for layout in $layouts; do
    in="$work/$layout.lst"
    floor=$(timed cat "$in")
    own=$(timed "$quillon" "$layout" "$in" "$work/out.eco")
    echo "$own" >> "$work/$layout.seconds"
    awk -v a="$own" -v b="$floor" 'BEGIN { print a / b }' >> "$work/$layout.ratio"
  done
  floor=$(timed cat "$work/A.lst")
  lines=$(timed "$copy_lines" "$work/A.lst" "$work/out.eco")
  awk -v a="$lines" -v b="$floor" 'BEGIN { print a / b }' >> "$work/lines.ratio"
  own=$(timed "$quillon" A "$work/A.lst" "$work/out.eco")
  perl_seconds=$(timed perl -ne "$one_liner" "$work/A.lst")
  awk -v a="$perl_seconds" -v b="$own" 'BEGIN { print a / b }' >> "$work/perl.ratio"
done

echo "$mib MiB per layout, median of $rounds paired runs; $(nproc) cores, $(uname -sm)"
printf '%-7s %9s %14s %14s %14s\n' layout "MiB/s" "x copy floor" "RSS 16 MiB" "RSS $mib MiB"
for layout in $layouts; do
  seconds=$(median < "$work/$layout.seconds")
  ratio=$(median < "$work/$layout.ratio")
  small=$(peak_kib "$quillon" "$layout" "$work/$layout.small.lst" "$work/out.eco")
  large=$(peak_kib "$quillon" "$layout" "$work/$layout.lst" "$work/out.eco")
  awk -v l="$layout" -v m="$mib" -v s="$seconds" -v r="$ratio" -v a="$small" -v b="$large" \
    'BEGIN { printf "%-7s %9.0f %14.2f %10d KiB %10d KiB\n", l, m / s, r, a, b }'
done
rm -f "$work/out.eco"
small=$(peak_kib sh -c "cat '$work/A.small.lst' > '$work/out'")
large=$(peak_kib sh -c "cat '$work/A.lst' > '$work/out'")
printf '%-7s %9s %14s %10d KiB %10d KiB\n' cat "" "1.00" "$small" "$large"
small=$(peak_kib perl -ne "$one_liner" "$work/A.small.lst")
large=$(peak_kib perl -ne "$one_liner" "$work/A.lst")
printf '%-7s %9s %14s %10d KiB %10d KiB\n' perl "" "" "$small" "$large"
echo "line copy alone (layout A's list): $(median < "$work/lines.ratio") times the time of cat"
echo "perl one-liner on layout A: $(median < "$work/perl.ratio") times the time of quillon"
