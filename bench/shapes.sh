#!/usr/bin/env bash
# The converter on the shapes of list users have, not only the benchmark's: for each shape and
# layout, the user instructions a byte (callgrind on a 4 MiB list, the run on an empty list
# subtracted) of quillon as built and of the same program with the general way alone
# (-DQUILLON_FAST_WAY=OFF). Each output is checked against the general way's before it is
# counted. With --time, instead the wall time of each against dd bs=256K, whose copy is checked
# against the list (median of paired, interleaved rounds, MIB MiB a list).
#
#   bench/shapes.sh [--time [MIB [ROUNDS]]] [SHAPE...]
#
# Shapes (bench/make_list.cpp): plain, tabs, long, short, runs, size64, size65, utf16 (the plain
# list saved as UTF-16LE with its mark). The default is all of them; the lists and outputs go to
# a new folder under $QUILLON_BENCH_DIR (default: the system's temporary folder), the builds to
# $QUILLON_BENCH_BUILD (default: build-bench in the source) and the same name with -general. The
# figures also go to docs/performance.md (bench/page.sh), a section for the counts and one for
# --time.
set -euo pipefail
source "$(dirname "$0")/page.sh"
source "$(dirname "$0")/shape.sh"
source "$(dirname "$0")/timing.sh"
page_command "$@"

timing=false
mib=64
rounds=7
if [ "${1:-}" = "--time" ]; then
  timing=true
  shift
  if [[ "${1:-}" =~ ^[0-9]+$ ]]; then mib=$1; shift; fi
  if [[ "${1:-}" =~ ^[0-9]+$ ]]; then rounds=$1; shift; fi
fi
shapes=${*:-plain tabs long short runs size64 size65 utf16}
top=$(cd "$(dirname "$0")/.." && pwd)
build=${QUILLON_BENCH_BUILD:-$top/build-bench}
layouts="A B C D E F"

cmake -S "$top" -B "$build" -DCMAKE_BUILD_TYPE=Release -DQUILLON_BUILD_TESTS=OFF >/dev/null
cmake --build "$build" -j "$(nproc)" --target quillon quillon-probe quillon_make_list \
  quillon_copy_lines quillon_startup >/dev/null
cmake -S "$top" -B "$build-general" -DCMAKE_BUILD_TYPE=Release -DQUILLON_BUILD_TESTS=OFF \
  -DQUILLON_FAST_WAY=OFF >/dev/null
cmake --build "$build-general" -j "$(nproc)" --target quillon >/dev/null
quillon="$build/quillon"
general="$build-general/quillon"
make_list="$build/quillon_make_list"
command -v iconv >/dev/null || { echo "iconv is needed (Debian: libc-bin)"; exit 1; }

work=$(mktemp -d "${QUILLON_BENCH_DIR:-${TMPDIR:-/tmp}}/quillon-shapes.XXXXXX")
trap 'rm -rf "$work"' EXIT

# Makes every list and checks that both builds convert it to the same bytes and end alike.
bytes=$((4 * 1024 * 1024))
$timing && bytes=$((mib * 1024 * 1024))
for shape in $shapes; do
  for layout in $layouts; do
    in="$work/$shape.$layout.lst"
    make_shape "$layout" "$shape" "$bytes" > "$in"
    own=0; other=0
    "$quillon" "$layout" "$in" "$work/own.eco" > "$work/own.txt" || own=$?
    "$general" "$layout" "$in" "$work/general.eco" > "$work/general.txt" || other=$?
    if [ "$own" != "$other" ] || ! cmp -s "$work/own.eco" "$work/general.eco" ||
       ! cmp -s "$work/own.txt" "$work/general.txt"; then
      echo "$shape $layout: the two ways differ"; exit 1
    fi
    [ "$own" = 0 ] || { echo "$shape $layout: exit $own"; exit 1; }
    if $timing; then
      # The floor copies every byte, or it is not the floor.
      dd if="$in" of="$work/dd.out" bs=256K status=none
      cmp -s "$work/dd.out" "$in" || { echo "$shape $layout: dd did not copy the list"; exit 1; }
    fi
  done
done
rm -f "$work"/*.eco "$work"/*.txt "$work"/dd.out

if ! $timing; then
  command -v valgrind >/dev/null || { echo "valgrind is needed (apt-get install valgrind)"; exit 1; }
  instructions() {  # instructions PROGRAM LAYOUT IN OUT
    valgrind --tool=callgrind --callgrind-out-file=/dev/null "$@" 2>&1 >/dev/null |
      sed -n 's/.*Collected : //p'
  }
  export -f instructions
  export QUILLON="$quillon" GENERAL="$general" WORK="$work"
  : > "$work/empty.lst"
  empty=$(instructions "$quillon" A "$work/empty.lst" "$work/empty.eco")
  # One job a list and build, in parallel: the counts do not depend on the load.
  for shape in $shapes; do
    for layout in $layouts; do
      for way in quillon general; do
        echo "$way $shape $layout"
      done
    done
  done | xargs -P "$(nproc)" -n 3 bash -c '
    program=$1; [ "$1" = general ] && program=$GENERAL || program=$QUILLON
    n=$(instructions "$program" "$3" "$WORK/$2.$3.lst" "$WORK/$1.$2.$3.eco")
    echo "$n" > "$WORK/$1.$2.$3.count"' bash
  {
  echo "user instructions per input byte, 4 MiB lists, $empty for an empty list subtracted"
  printf '%-8s' shape
  for layout in $layouts; do printf '%15s' "$layout"; done
  echo "   (quillon / general way alone)"
  for shape in $shapes; do
    printf '%-8s' "$shape"
    for layout in $layouts; do
      size=$(stat -c %s "$work/$shape.$layout.lst")
      awk -v a="$(cat "$work/quillon.$shape.$layout.count")" \
        -v b="$(cat "$work/general.$shape.$layout.count")" -v e="$empty" -v s="$size" \
        'BEGIN { printf "%15s", sprintf("%.2f/%.2f", (a - e) / s, (b - e) / s) }'
    done
    echo
  done
  } | tee "$work/report"
  page_section "shapes.sh callgrind" "$work/report"
  exit 0
fi

# The three run in turn, in the opposite order in even rounds, so that what a run leaves behind
# (the output file replaced, the caches) falls on each alike.
for round in $(seq "$rounds"); do
  order="floor own other"
  [ $((round % 2)) = 1 ] || order="other own floor"
  for shape in $shapes; do
    for layout in $layouts; do
      in="$work/$shape.$layout.lst"
      for run in $order; do
        case $run in
          floor) floor=$(timed dd if="$in" of="$work/out.eco" bs=256K status=none) ;;
          own) own=$(timed "$quillon" "$layout" "$in" "$work/out.eco") ;;
          other) other=$(timed "$general" "$layout" "$in" "$work/out.eco") ;;
        esac
      done
      awk -v a="$own" -v b="$floor" 'BEGIN { print a / b }' >> "$work/$shape.$layout.dd"
      awk -v a="$own" -v b="$other" 'BEGIN { print a / b }' >> "$work/$shape.$layout.general"
    done
  done
done
{
echo "$mib MiB lists, median of $rounds paired, interleaved rounds, the order reversed in even ones;"
echo "$(nproc) cores, $(uname -sm); files on $(df --output=fstype "$work" | tail -n 1);"
echo "quillon's time over dd bs=256K's / over the general way's"
printf '%-8s' shape
for layout in $layouts; do printf '%13s' "$layout"; done
echo
for shape in $shapes; do
  printf '%-8s' "$shape"
  for layout in $layouts; do
    printf '%13s' "$(median < "$work/$shape.$layout.dd" | awk '{printf "%.2f", $1}')/$(median < "$work/$shape.$layout.general" | awk '{printf "%.2f", $1}')"
  done
  echo
done
} | tee "$work/report"
page_section "shapes.sh time" "$work/report"
