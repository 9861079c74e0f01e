# Sourced by bench/shapes.sh and bench/avx512_time.sh: the wall time of one run, and the median
# of a column of figures.
#
#   timed PROGRAM ARG...    prints the seconds the run took; fails, saying so, where it fails
#   median < FIGURES        prints the median of the figures, one a line

timed() {
  local start=$EPOCHREALTIME status=0
  "$@" > /dev/null || status=$?
  local end=$EPOCHREALTIME
  [ "$status" = 0 ] || { echo "$*: exit $status" >&2; return 1; }
  awk -v a="$start" -v b="$end" 'BEGIN { printf "%.6f\n", b - a }'
}

median() {
  sort -g | awk '{ v[NR] = $1 } END { print (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2 }'
}
