#!/usr/bin/env bash
# The wall time of the AVX-512 way (the build with -DQUILLON_FAST_WAY=AVX512) against the AVX2
# way (the build as it is), on a processor with AVX-512BW, on the shapes of bench/shapes.sh,
# every layout. In each round each list is converted by both builds, the AVX2 build first in odd
# rounds and the AVX-512 build first in even ones, once to a file in the work folder and once to
# /dev/null: the first is the whole run, the second the same run without the kernel's write
# path, which on tmpfs takes much of a run's time and hides the way's. Each cell is the median
# over the rounds of the AVX-512 time / the AVX2 time, writing a file / writing /dev/null.
# Before it times, every list's output by both builds, to a file and to /dev/null, is checked
# against the general way's (-DQUILLON_FAST_WAY=OFF): the output file, what it prints and its
# exit status; a difference stops the script.
#
#   bench/avx512_time.sh [MIB [ROUNDS]] [SHAPE...]
#
# MIB MiB a list (default 16), ROUNDS rounds (default 21). The lists and outputs go to a new
# folder under $QUILLON_BENCH_DIR (default: the system's temporary folder; put it on tmpfs,
# /dev/shm, or the file column times the disk), the builds to $QUILLON_BENCH_BUILD (default:
# build-bench in the source) and the same name with -avx512 and -general. The figures also go
# to docs/performance.md (bench/page.sh).
set -euo pipefail
source "$(dirname "$0")/page.sh"
source "$(dirname "$0")/shape.sh"
source "$(dirname "$0")/avx512_builds.sh"
source "$(dirname "$0")/timing.sh"
page_command "$@"

mib=16
rounds=21
if [[ "${1:-}" =~ ^[0-9]+$ ]]; then
  mib=$1; shift
  if [[ "${1:-}" =~ ^[0-9]+$ ]]; then rounds=$1; shift; fi
fi
if [ "$mib" = 0 ] || [ "$rounds" = 0 ]; then echo "MIB and ROUNDS must be above 0"; exit 1; fi
shapes=${*:-plain tabs long short runs size64 size65 utf16}
top=$(cd "$(dirname "$0")/.." && pwd)
build=${QUILLON_BENCH_BUILD:-$top/build-bench}
layouts="A B C D E F"
command -v iconv >/dev/null || { echo "iconv is needed (Debian: libc-bin)"; exit 1; }

avx512_builds
make_list="$build/quillon_make_list"
avx2="$build/quillon"
avx512="$build-avx512/quillon"
general="$build-general/quillon"

work=$(mktemp -d "${QUILLON_BENCH_DIR:-${TMPDIR:-/tmp}}/quillon-avx512-time.XXXXXX")
trap 'rm -rf "$work"' EXIT
files=$(df --output=fstype "$work" | tail -n 1)
if [ "$files" != tmpfs ]; then
  echo "the lists are on $files, and the file column times it: QUILLON_BENCH_DIR=/dev/shm (tmpfs)"
  echo "leaves the disk out"
fi

# Makes every list and checks that both builds convert it as the general way does, to a file
# and to /dev/null: the same output file, the same printed text and the same exit status.
for shape in $shapes; do
  for layout in $layouts; do
    in="$work/$shape.$layout.lst"
    make_shape "$layout" "$shape" $((mib * 1024 * 1024)) > "$in"
    expected=0
    "$general" "$layout" "$in" "$work/general.eco" > "$work/general.txt" || expected=$?
    [ "$expected" = 0 ] || { echo "$shape $layout: exit $expected"; exit 1; }
    for way in AVX2 AVX-512; do
      program=$avx2; [ "$way" = AVX-512 ] && program=$avx512
      for out in "$work/out.eco" /dev/null; do
        sink="a file"; [ "$out" = /dev/null ] && sink=/dev/null
        status=0
        "$program" "$layout" "$in" "$out" > "$work/out.txt" || status=$?
        if [ "$status" != "$expected" ] || ! cmp -s "$work/out.txt" "$work/general.txt" ||
           { [ "$out" != /dev/null ] && ! cmp -s "$out" "$work/general.eco"; }; then
          echo "$shape $layout: the $way way writing $sink differs from the general way"
          exit 1
        fi
      done
    done
  done
done
rm -f "$work"/*.eco "$work"/*.txt

declare -A seconds
start=$EPOCHSECONDS
for round in $(seq "$rounds"); do
  order="avx2 avx512"
  [ $((round % 2)) = 1 ] || order="avx512 avx2"
  for shape in $shapes; do
    for layout in $layouts; do
      in="$work/$shape.$layout.lst"
      for sink in file null; do
        out="$work/out.eco"; [ $sink = null ] && out=/dev/null
        for way in $order; do
          program=$avx2; [ "$way" = avx512 ] && program=$avx512
          seconds[$way]=$(timed "$program" "$layout" "$in" "$out")
        done
        echo "${seconds[avx2]}" >> "$work/$shape.$layout.$sink.avx2"
        awk -v a="${seconds[avx512]}" -v b="${seconds[avx2]}" 'BEGIN { print a / b }' \
          >> "$work/$shape.$layout.$sink"
      done
    done
  done
done
minutes=$(((EPOCHSECONDS - start + 30) / 60))

{
  echo "$mib MiB lists, median of $rounds paired rounds, AVX2 first in odd ones, AVX-512 in even;"
  echo "$(nproc) cores, $(uname -sm); files on $files; $minutes minutes of timing"
  printf '%-8s' shape
  for layout in $layouts; do printf '%12s' "$layout"; done
  echo "   (AVX-512 time / AVX2 time, to a file / to /dev/null)"
  for shape in $shapes; do
    printf '%-8s' "$shape"
    for layout in $layouts; do
      printf '%12s' "$(median < "$work/$shape.$layout.file" | awk '{ printf "%.2f", $1 }')/$(
        median < "$work/$shape.$layout.null" | awk '{ printf "%.2f", $1 }')"
    done
    echo
  done
  file=$(cat "$work"/*.file.avx2 | median | awk '{ printf "%.1f", $1 * 1000 }')
  null=$(cat "$work"/*.null.avx2 | median | awk '{ printf "%.1f", $1 * 1000 }')
  echo "median AVX2 run over every list and round: $file ms to a file, $null ms to /dev/null"
} | tee "$work/report"
page_section "avx512_time.sh" "$work/report"
