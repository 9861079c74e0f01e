# Sourced by the benchmark's scripts: each writes its figures into its own section of
# docs/performance.md, between the lines "<!-- NAME -->" and "<!-- end -->", under the date, the
# machine and the command that made them, so that the page's figures are made, never typed.
#
#   page_command "$@"             first thing, before the script shifts its arguments
#   page_section NAME REPORT      replaces section NAME with the lines of the file REPORT (or
#                                 adds it at the end of the page); the compiler is taken from
#                                 $page_compiler, by default the C++ compiler of $build

page_file="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)/docs/performance.md"

page_command() {
  page_run="bench/$(basename "$0")${*:+ $*}"
  if [ -n "${QUILLON_BENCH_DIR:-}" ]; then
    page_run="QUILLON_BENCH_DIR=$QUILLON_BENCH_DIR $page_run"
  fi
}

page_section() {  # page_section NAME REPORT
  local name=$1 report=$2 top processor kernel compiler commit
  top=$(dirname "$(dirname "$page_file")")
  processor=$(sed -n 's/^model name[[:space:]]*: *//p' /proc/cpuinfo | head -n 1)
  [ -n "$processor" ] || processor=$(uname -m)
  kernel="$(uname -s) $(uname -r) $(uname -m)"
  compiler=${page_compiler:-$(sed -n 's/^CMAKE_CXX_COMPILER:[A-Z]*=//p' "$build/CMakeCache.txt")}
  compiler=$("$compiler" --version | head -n 1)
  commit=$(git -C "$top" rev-parse --short HEAD 2>/dev/null || echo "no git")
  if [ -n "$(git -C "$top" status --porcelain --untracked-files=no -- src cmake CMakeLists.txt \
             bench 2>/dev/null)" ]; then
    commit="$commit with changes"
  fi
  {
    echo "<!-- $name -->"
    echo "$(date -u +%Y-%m-%d), \`$page_run\` at $commit; $processor, $(nproc --all) cores, $kernel;"
    echo "$compiler; load average $(cut -d ' ' -f 1 /proc/loadavg) as it ended."
    echo
    echo '```'
    cat "$report"
    echo '```'
    echo "<!-- end -->"
  } > "$report.section"
  [ -f "$page_file" ] || echo "# Performance" > "$page_file"
  awk -v open="<!-- $name -->" -v section="$report.section" '
    $0 == open { while ((getline line < section) > 0) print line; inside = 1; found = 1; next }
    inside { if ($0 == "<!-- end -->") inside = 0; next }
    { print }
    END {
      if (!found) { print ""; while ((getline line < section) > 0) print line }
    }' "$page_file" > "$report.page"
  mv "$report.page" "$page_file"
  rm -f "$report.section"
  echo "(written to docs/performance.md, section \"$name\")"
}
