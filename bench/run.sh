#!/usr/bin/env bash
# The converter's benchmark. Builds the release binaries, generates a list in each layout, and
# measures in one run, paired and interleaved so that drift of the machine falls on both sides:
#   - quillon on each layout against the copy floor `dd bs=256K` (every byte through a user
#     buffer, as the converter must move them), with `cat` (which copies inside the kernel) as a
#     reference;
#   - layout A's list saved as UTF-16LE, against its UTF-8 twin;
#   - the floor of any line-by-line converter, a program that only cuts each line and copies it
#     out (bench/copy_lines.cpp), and a perl one-liner that converts layout A, against quillon;
#   - short lists (40 KiB and 200 KiB in layout A), where the start of the process is what a user
#     waits for: 200 paired runs against `cat in > out` (bench/startup.cpp);
#   - the peak resident memory at 16 MiB, at the full size, and for a gibibyte on one line.
#   - the same quillon built with SSE2 alone (-DQUILLON_FAST_WAY=SSE2) and with the general way alone
#     (-DQUILLON_FAST_WAY=OFF), on each layout, paired with the same dd;
# Every comparison program's output is checked: dd's, cat's and copy_lines' equal their input,
# perl's and the other builds' equal quillon's, and the UTF-16 list converts to the bytes its
# twin does.
# With --callgrind it prints instead the user instructions per input byte of each layout, counted
# by valgrind on a 4 MiB list, the run on an empty list subtracted: a figure that does not depend
# on the machine's load.
#
#   bench/run.sh [--callgrind] [MIB] [ROUNDS]      (defaults: 256 MiB per layout, 7 rounds)
#
# The lists and outputs go to a new folder under $QUILLON_BENCH_DIR (default: the system's
# temporary folder). On a disk, replacing and writing a 256 MiB output costs more than converting
# it, for dd as for quillon; on tmpfs (QUILLON_BENCH_DIR=/dev/shm) the figures show the
# conversion itself. The build trees are $QUILLON_BENCH_BUILD (default: build-bench in the
# source) and the same name with -sse2 and -general. The figures also go to docs/performance.md
# (bench/page.sh), a section for the timings and one for --callgrind.
set -euo pipefail
source "$(dirname "$0")/page.sh"
page_command "$@"

callgrind=false
if [ "${1:-}" = "--callgrind" ]; then
  callgrind=true
  shift
fi
mib=${1:-256}
rounds=${2:-7}
top=$(cd "$(dirname "$0")/.." && pwd)
build=${QUILLON_BENCH_BUILD:-$top/build-bench}
layouts="A B C D E F"

cmake -S "$top" -B "$build" -DCMAKE_BUILD_TYPE=Release -DQUILLON_BUILD_TESTS=OFF >/dev/null
cmake --build "$build" -j "$(nproc)" --target quillon quillon-probe quillon_make_list \
  quillon_copy_lines quillon_startup >/dev/null
quillon="$build/quillon"
# The same program with SSE2 alone, and with the general way alone.
for way in sse2:-DQUILLON_FAST_WAY=SSE2 general:-DQUILLON_FAST_WAY=OFF; do
  cmake -S "$top" -B "$build-${way%%:*}" -DCMAKE_BUILD_TYPE=Release -DQUILLON_BUILD_TESTS=OFF \
    "${way#*:}" >/dev/null
  cmake --build "$build-${way%%:*}" -j "$(nproc)" --target quillon >/dev/null
done
sse2="$build-sse2/quillon"
general_way="$build-general/quillon"
make_list="$build/quillon_make_list"

work=$(mktemp -d "${QUILLON_BENCH_DIR:-${TMPDIR:-/tmp}}/quillon-bench.XXXXXX")
trap 'rm -rf "$work"' EXIT

# A list in UTF-16LE with its byte-order mark, from a UTF-8 one.
to_utf16() { printf '\xff\xfe'; iconv -f UTF-8 -t UTF-16LE "$1"; }
command -v iconv >/dev/null || { echo "iconv is needed (Debian: libc-bin)"; exit 1; }

instructions() {  # instructions PROGRAM ARGS...
  valgrind --tool=callgrind --callgrind-out-file=/dev/null "$@" 2>&1 >/dev/null |
    sed -n 's/.*Collected : //p'
}

if $callgrind; then
  command -v valgrind >/dev/null || { echo "valgrind is needed (apt-get install valgrind)"; exit 1; }
  bytes=$((4 * 1024 * 1024))
  : > "$work/empty.lst"
  empty=$(instructions "$quillon" A "$work/empty.lst" "$work/out.eco")
  {
  echo "user instructions per input byte, 4 MiB lists, $empty for an empty list subtracted"
  echo "(the program as built, then with SSE2 alone, then with the general way alone)"
  printf '%-9s %14s %10s %10s %10s\n' layout instructions "per byte" "SSE2" "general"
  for layout in $layouts A-UTF16; do
    letter=${layout%-UTF16}
    "$make_list" "$letter" "$bytes" > "$work/in.lst"
    if [ "$layout" = A-UTF16 ]; then
      to_utf16 "$work/in.lst" > "$work/in16.lst"
      mv "$work/in16.lst" "$work/in.lst"
    fi
    size=$(stat -c %s "$work/in.lst")
    count=$(instructions "$quillon" "$letter" "$work/in.lst" "$work/out.eco")
    count_sse2=$(instructions "$sse2" "$letter" "$work/in.lst" "$work/out.eco")
    count_general=$(instructions "$general_way" "$letter" "$work/in.lst" "$work/out.eco")
    awk -v l="$layout" -v n="$count" -v a="$count_sse2" -v p="$count_general" -v e="$empty" \
      -v s="$size" 'BEGIN { printf "%-9s %14d %10.2f %10.2f %10.2f\n", l, n - e, (n - e) / s,
                            (a - e) / s, (p - e) / s }'
  done
  } | tee "$work/report"
  page_section "run.sh callgrind" "$work/report"
  exit 0
fi

command -v perl >/dev/null || { echo "perl is needed"; exit 1; }
[ -x /usr/bin/time ] || { echo "GNU time is needed (apt-get install time)"; exit 1; }

# What a user would write in place of the converter, for layout A.
one_liner='s/\r?\n\z//; print "$1,\"$2\"\r\n" if /^(\S\S+) [ .]*(.+?) *$/'

# Runs a command with its standard output to $work/out; prints the seconds it took.
timed() {
  local start=$EPOCHREALTIME
  "$@" > "$work/out"
  local end=$EPOCHREALTIME
  awk -v a="$start" -v b="$end" 'BEGIN { printf "%.6f\n", b - a }'
}
ratio() { awk -v a="$1" -v b="$2" 'BEGIN { print a / b }'; }
median() { sort -g | awk '{ v[NR] = $1 } END { print (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2 }'; }
peak_kib() { /usr/bin/time -f %M "$@" 2>&1 >/dev/null | tail -n 1; }
same() {  # same FILE FILE WHAT: stops the benchmark when a program did not do its work
  cmp -s "$1" "$2" || { echo "$3: the output is not what it must be"; exit 1; }
}

for layout in $layouts; do
  "$make_list" "$layout" $((mib * 1024 * 1024)) > "$work/$layout.lst"
  "$make_list" "$layout" $((16 * 1024 * 1024)) > "$work/$layout.small.lst"
done
to_utf16 "$work/A.lst" > "$work/A16.lst"

# Each program's output, checked once before anything is timed.
dd if="$work/A.lst" of="$work/dd.out" bs=256K status=none
same "$work/dd.out" "$work/A.lst" dd
cat "$work/A.lst" > "$work/cat.out"
same "$work/cat.out" "$work/A.lst" cat
"$build/quillon_copy_lines" "$work/A.lst" "$work/lines.out"
same "$work/lines.out" "$work/A.lst" copy_lines
"$quillon" A "$work/A.lst" "$work/A.eco" > /dev/null
perl -ne "$one_liner" "$work/A.lst" > "$work/perl.out"
same "$work/perl.out" "$work/A.eco" "the perl one-liner"
"$quillon" A "$work/A16.lst" "$work/A16.eco" > /dev/null
same "$work/A16.eco" "$work/A.eco" "quillon on UTF-16"
for layout in $layouts; do
  "$quillon" "$layout" "$work/$layout.lst" "$work/own.eco" > /dev/null
  "$sse2" "$layout" "$work/$layout.lst" "$work/sse2.eco" > /dev/null
  same "$work/sse2.eco" "$work/own.eco" "quillon with SSE2 alone, layout $layout"
  "$general_way" "$layout" "$work/$layout.lst" "$work/general.eco" > /dev/null
  same "$work/general.eco" "$work/own.eco" "quillon with the general way alone, layout $layout"
done
rm -f "$work"/*.out "$work"/*.eco

for round in $(seq "$rounds"); do
  for layout in $layouts; do
    in="$work/$layout.lst"
    floor=$(timed dd if="$in" of="$work/out.eco" bs=256K status=none)
    own=$(timed "$quillon" "$layout" "$in" "$work/out.eco")
    copy=$(timed cat "$in")
    narrow=$(timed "$sse2" "$layout" "$in" "$work/out.eco")
    general=$(timed "$general_way" "$layout" "$in" "$work/out.eco")
    echo "$own" >> "$work/$layout.seconds"
    ratio "$own" "$floor" >> "$work/$layout.dd"
    ratio "$own" "$copy" >> "$work/$layout.cat"
    ratio "$narrow" "$floor" >> "$work/$layout.sse2"
    ratio "$general" "$floor" >> "$work/$layout.general"
  done
  floor=$(timed dd if="$work/A.lst" of="$work/out.eco" bs=256K status=none)
  lines=$(timed "$build/quillon_copy_lines" "$work/A.lst" "$work/out.eco")
  ratio "$lines" "$floor" >> "$work/lines.dd"
  own=$(timed "$quillon" A "$work/A.lst" "$work/out.eco")
  wide=$(timed "$quillon" A "$work/A16.lst" "$work/out.eco")
  ratio "$wide" "$own" >> "$work/utf16.ratio"
  # The one-liner takes half a minute on a large list: three rounds of it tell enough.
  if [ "$round" -le 3 ]; then
    perl_seconds=$(timed perl -ne "$one_liner" "$work/A.lst")
    ratio "$perl_seconds" "$own" >> "$work/perl.ratio"
  fi
done

{
echo "$mib MiB per layout, median of $rounds paired, interleaved runs; $(nproc) cores, $(uname -sm);"
echo "files on $(df --output=fstype "$work" | tail -n 1) ($work)"
echo "(x dd SSE2 and x dd general: the same program with SSE2 alone, with the general way alone)"
printf '%-7s %9s %9s %9s %14s %14s %11s %11s\n' layout "MiB/s" "x dd" "x cat" "RSS 16 MiB" \
  "RSS $mib MiB" "x dd SSE2" "x dd general"
for layout in $layouts; do
  seconds=$(median < "$work/$layout.seconds")
  to_dd=$(median < "$work/$layout.dd")
  to_cat=$(median < "$work/$layout.cat")
  sse2_dd=$(median < "$work/$layout.sse2")
  general_dd=$(median < "$work/$layout.general")
  small=$(peak_kib "$quillon" "$layout" "$work/$layout.small.lst" "$work/out.eco")
  large=$(peak_kib "$quillon" "$layout" "$work/$layout.lst" "$work/out.eco")
  awk -v l="$layout" -v m="$mib" -v s="$seconds" -v d="$to_dd" -v c="$to_cat" -v a="$small" \
    -v b="$large" -v x="$sse2_dd" -v y="$general_dd" \
    'BEGIN { printf "%-7s %9.0f %9.2f %9.2f %10d KiB %10d KiB %11.2f %11.2f\n", l, m / s, d, c, a, b, x, y }'
done
huge=$(peak_kib sh -c "head -c 1073741824 /dev/zero | tr '\\0' x | '$quillon' F /dev/stdin '$work/out.eco'")
rm -f "$work/out.eco"
echo "peak memory for a gibibyte on one line (layout F, through a pipe): $huge KiB"
echo "layout A saved as UTF-16LE: $(median < "$work/utf16.ratio") times the time of its UTF-8 twin"
echo "line copy alone (layout A's list): $(median < "$work/lines.dd") times the time of dd"
echo "perl one-liner on layout A: $(median < "$work/perl.ratio") times the time of quillon"

echo "short lists in layout A, median of 200 paired runs: quillon, cat in > out, ratio"
for kib in 40 200; do
  "$make_list" A $((kib * 1024)) > "$work/short.lst"
  echo "$kib KiB: $("$build/quillon_startup" 200 "$quillon" A "$work/short.lst" "$work/out.eco")"
done
} | tee "$work/report"
page_section "run.sh" "$work/report"
