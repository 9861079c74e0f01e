#!/usr/bin/env bash
# The user instructions a byte of the AVX-512 way, which valgrind does not run, beside the AVX2
# way's, counted alike by single-stepping each run under ptrace (bench/step_count.cpp) on a
# processor with AVX-512BW: the build that chooses AVX-512 (-DQUILLON_FAST_WAY=AVX512) and the
# build as it is (AVX2), on the shapes of bench/shapes.sh, every layout, the run on an empty list
# subtracted. The output of every run counted is checked against the general way's
# (-DQUILLON_FAST_WAY=OFF), and a difference stops the script.
# A step costs some 20 us here, so the lists are of KIB KiB (default 1024), not shapes.sh's
# 4 MiB: the whole run took 35 minutes, 6 runs at a time on a busy machine. Under callgrind, the
# AVX2 way's counts a byte at 1 MiB are those at 256 KiB, and 0.015 to 0.04 above those at 4 MiB,
# whose first MiB alone is read in small blocks (plain E's, 0.08). On 4 MiB lists of the AVX2
# and SSE2 ways, the stepped counts are 2300 to 5500 below callgrind's (under 0.05 %, 0.001 a
# byte): run natively, the C library takes its AVX-512 (EVEX) string functions, and under
# valgrind its AVX2 ones.
#
#   bench/stepped_instructions.sh [KIB] [SHAPE...]
#
# The lists and outputs go to a new folder under $QUILLON_BENCH_DIR (default: the system's
# temporary folder), the builds to $QUILLON_BENCH_BUILD (default: build-bench in the source) and
# the same name with -avx512 and -general. The figures also go to docs/performance.md
# (bench/page.sh). The runs are $(nproc) at a time (OMP_NUM_THREADS=N makes them N).
set -euo pipefail
source "$(dirname "$0")/page.sh"
source "$(dirname "$0")/shape.sh"
source "$(dirname "$0")/avx512_builds.sh"
page_command "$@"

kib=1024
if [[ "${1:-}" =~ ^[0-9]+$ ]]; then kib=$1; shift; fi
shapes=${*:-plain tabs long short runs size64 size65 utf16}
top=$(cd "$(dirname "$0")/.." && pwd)
build=${QUILLON_BENCH_BUILD:-$top/build-bench}
layouts="A B C D E F"
command -v iconv >/dev/null || { echo "iconv is needed (Debian: libc-bin)"; exit 1; }

avx512_builds quillon_step_count
make_list="$build/quillon_make_list"

work=$(mktemp -d "${QUILLON_BENCH_DIR:-${TMPDIR:-/tmp}}/quillon-stepped.XXXXXX")
trap 'rm -rf "$work"' EXIT

# Makes every list and keeps the general way's output, to which every run's is compared: the
# output file, what it prints and its exit status.
: > "$work/empty.lst"
for shape in $shapes; do
  for layout in $layouts; do
    in="$work/$shape.$layout.lst"
    make_shape "$layout" "$shape" $((kib * 1024)) > "$in"
    status=0
    "$build-general/quillon" "$layout" "$in" "$in.eco" > "$in.txt" || status=$?
    [ "$status" = 0 ] || { echo "$shape $layout: exit $status"; exit 1; }
  done
done

# One job a list and build, in parallel: the counts do not depend on the load. Each run is
# checked as it is counted.
export STEP="$build/quillon_step_count" AVX2="$build/quillon" AVX512="$build-avx512/quillon"
export WORK="$work"
start=$EPOCHSECONDS
{
  for way in AVX2 AVX512; do
    echo "$way empty A"
    for shape in $shapes; do
      for layout in $layouts; do echo "$way $shape $layout"; done
    done
  done
} | xargs -P "$(nproc)" -n 3 bash -c '
  way=$1 in=$WORK/$2.$3.lst out=$WORK/$1.$2.$3
  [ "$2" = empty ] && in=$WORK/empty.lst
  status=0
  "$STEP" "${!way}" "$3" "$in" "$out.eco" 3> "$out.count" > "$out.txt" || status=$?
  if [ "$2" != empty ] && { [ "$status" != 0 ] || ! cmp -s "$out.eco" "$in.eco" ||
                            ! cmp -s "$out.txt" "$in.txt"; }; then
    echo "$2 $3: the $1 way differs from the general way"
    exit 255
  fi' bash
minutes=$(((EPOCHSECONDS - start + 30) / 60))

{
  empty512=$(cat "$work/AVX512.empty.A.count")
  empty2=$(cat "$work/AVX2.empty.A.count")
  echo "user instructions per input byte by single steps, $kib KiB lists, $empty512 and $empty2"
  echo "for an empty list subtracted; $minutes minutes, $(nproc) runs at a time"
  printf '%-8s' shape
  for layout in $layouts; do printf '%12s' "$layout"; done
  echo "   (AVX-512 / AVX2)"
  for shape in $shapes; do
    printf '%-8s' "$shape"
    for layout in $layouts; do
      awk -v a="$(cat "$work/AVX512.$shape.$layout.count")" -v ea="$empty512" \
        -v b="$(cat "$work/AVX2.$shape.$layout.count")" -v eb="$empty2" \
        -v s="$(stat -c %s "$work/$shape.$layout.lst")" \
        'BEGIN { printf "%12s", sprintf("%.2f/%.2f", (a - ea) / s, (b - eb) / s) }'
    done
    echo
  done
} | tee "$work/report"
page_section "stepped_instructions.sh" "$work/report"
