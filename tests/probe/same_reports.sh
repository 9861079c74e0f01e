#!/usr/bin/env bash
# quillon-probe against another build of it, for a change that must leave every answer as it
# was (a change of its cost): both probe the same lists, and each report and exit status must be
# the same, byte for byte. The lists: the labelled corpus (clean, flawed, text and binary files),
# the benchmark's lists of every layout and shape with a few seeds, those lists flawed (CR line
# ends, zero bytes, two layouts run together, cut mid-line, UTF-16 with and without a mark), the
# examples and the fuzzer's corpus.
#
#   tests/probe/same_reports.sh BUILD REFERENCE_PROBE [LISTS_PER_LAYOUT]
#
# BUILD is a build folder holding quillon-probe, quillon_probe_corpus and quillon_make_list (a
# bench target); REFERENCE_PROBE is the other quillon-probe, built from the code before the
# change. LISTS_PER_LAYOUT (default 50) sizes the corpus. Prints the lists that differ, and
# exits 1 if any does.
set -euo pipefail

build=$1
reference=$2
per_layout=${3:-50}
top=$(cd "$(dirname "$0")/../.." && pwd)
probe=$build/quillon-probe
make_list=$build/quillon_make_list
for program in "$probe" "$build/tests/quillon_probe_corpus" "$make_list" "$reference"; do
  [ -x "$program" ] || { echo "missing: $program"; exit 2; }
done

work=$(mktemp -d "${TMPDIR:-/tmp}/quillon-same-reports.XXXXXX")
trap 'rm -rf "$work"' EXIT
lists=$work/lists
mkdir "$lists"

# The corpus says whether its verdicts meet their targets; only its files are wanted here.
"$build/tests/quillon_probe_corpus" "$per_layout" "$lists" > /dev/null || true

to_utf16() { iconv -f UTF-8 -t "$1"; }
for layout in A B C D E F; do
  for shape in plain tabs long short runs size16 size64 size65 size997 size998; do
    for seed in 1 2; do
      "$make_list" "$layout" $((24 * 1024 + seed * 4099)) "$seed" "$shape" \
        > "$lists/bench-$layout-$shape-$seed.lst"
    done
  done
done
for layout in A B C D E F; do
  base=$lists/bench-$layout-plain-1.lst
  other=$lists/bench-$( [ "$layout" = A ] && echo C || echo A )-plain-2.lst
  tr -d '\n' < "$base" > "$lists/flawed-$layout-cr.lst"
  sed 's/\r$//' "$base" | tr '\n' '\r' > "$lists/flawed-$layout-cr-alone.lst"
  sed 's/\r$//' "$base" > "$lists/flawed-$layout-lf.lst"
  sed '37s/ /\x00/; 201s/^/\x00/' "$base" > "$lists/flawed-$layout-zero.lst"
  sed '150q' "$base" > "$work/head" && sed '1,150d' "$base" > "$work/tail"
  cat "$work/head" "$other" "$work/tail" > "$lists/flawed-$layout-mixed.lst"
  head -c 10007 "$base" > "$lists/flawed-$layout-cut.lst"
  { printf '\xff\xfe'; to_utf16 UTF-16LE < "$base"; } > "$lists/flawed-$layout-utf16le.lst"
  to_utf16 UTF-16BE < "$base" > "$lists/flawed-$layout-utf16be.lst"
  sed '60s/$/\x1a/' "$base" > "$lists/flawed-$layout-end-of-text.lst"
  awk 'NR % 7 == 3 { printf "\t" } NR % 11 == 5 { printf " " } { print }' "$base" \
    > "$lists/flawed-$layout-indented.lst"
  # Lines over the line limit, in pieces.
  awk 'NR % 9 == 4 { s = $0; while (length(s) < 2100) s = s " " $0; print s; next } { print }' \
    "$base" > "$lists/flawed-$layout-long-lines.lst"
done
cp "$top"/examples/*.lst "$lists/"
for file in "$top"/tests/fuzz/corpus/*; do cp "$file" "$lists/fuzz-$(basename "$file").lst"; done
: > "$lists/empty.lst"
mkdir "$lists/a-folder.lst"  # cannot be read

# report PROBE ARGUMENT...: the report, then the exit status.
report() {
  local status=0
  "$@" || status=$?
  echo "exit $status"
}
differ=0
count=0
for list in "$lists"/*; do
  count=$((count + 1))
  if ! cmp -s <(report "$reference" "$list" 2>&1) <(report "$probe" "$list" 2>&1); then
    echo "differs: $(basename "$list")"
    diff <(report "$reference" "$list" 2>&1) <(report "$probe" "$list" 2>&1) | head -n 10 || true
    differ=$((differ + 1))
  fi
  if ! cmp -s <(report "$reference" -q "$list" 2>&1) <(report "$probe" -q "$list" 2>&1); then
    echo "differs with -q: $(basename "$list")"
    differ=$((differ + 1))
  fi
done
echo "$count lists, $differ reports differ"
[ "$differ" -eq 0 ]
