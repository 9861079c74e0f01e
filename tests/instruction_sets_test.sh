#!/bin/sh
# Usage: instruction_sets_test.sh BINARY OBJECT...
# Only the fast way's AVX2 source may run AVX2 or BMI instructions, so that nothing the SSE2 and
# the general ways run faults on a processor without them, or reads a result such a processor
# gives otherwise:
#   - every function of BINARY that holds an instruction encoded with VEX (AVX, AVX2) or one of
#     BMI1 and BMI2 is that source's own: its name names ClassifyAvx2 or avx2;
#   - every function the AVX2 source's object shares with another of the OBJECTs (an inline
#     function the linker keeps one copy of) is built alike in both. tzcnt only shows this: it is
#     also the encoding of `rep bsf`, which compilers emit for every x86-64 processor, and a
#     processor without BMI1 runs it as bsf, with another result for zero.
# Exits 77 (skipped) without objdump.
set -eu
command -v objdump > /dev/null || { echo "objdump not found: skipped"; exit 77; }
binary=$1
shift
status=0

objdump -d --no-show-raw-insn -C "$binary" | awk -v binary="$binary" '
  /^[0-9a-f]+ <.*>:$/ { name = substr($0, index($0, "<")); next }
  $2 ~ /^(v[a-z0-9]+|andn|bextr|blsi|blsmsk|blsr|bzhi|mulx|pdep|pext|rorx|sarx|shlx|shrx)$/ {
    if (name ~ /ClassifyAvx2|avx2/) { own++; next }
    if (!(name in reported)) { reported[name] = 1; printf "%s: %s holds %s\n", binary, name, $2 }
    foreign++
  }
  END {
    if (own == 0) { printf "%s: no AVX2 instruction in the AVX2 way\n", binary; exit 1 }
    exit foreign > 0
  }' || status=1

# Objects that hold only what link-time optimisation reads (clang's bitcode; g++ keeps machine
# code beside it in the fast way's objects) cannot be compared: the binary's half above is all
# that is checked, and the test says so and reports itself skipped.
for object in "$@"; do
  case $object in *fast_way_avx2*) ;; *) continue ;; esac
  if [ "$(head -c 2 "$object")" = BC ]; then
    echo "$object is bitcode: how each object builds what it shares is not compared"
    [ $status -eq 0 ] && exit 77
    exit $status
  fi
done

# Each function of each object as one line: the object, the function, its instructions' names.
for object in "$@"; do
  objdump -d --no-show-raw-insn "$object" | awk -v object="$object" '
    function flush() { if (name != "") print object "\t" name "\t" body }
    /^[0-9a-f]+ <.*>:$/ { flush(); name = substr($0, index($0, "<")); body = ""; next }
    name != "" && NF >= 2 && $1 ~ /:$/ { body = body " " $2 }
    END { flush() }'
done | awk -F '\t' '
  { avx2 = $1 ~ /fast_way_avx2/ }
  avx2 { mine[$2] = $3; next }
  { others[$2] = others[$2] SUBSEP $3 }
  END {
    if (length(mine) == 0) { print "no machine code in the AVX2 object: nothing compared"; exit 1 }
    for (name in mine) {
      if (!(name in others)) continue
      n = split(substr(others[name], 2), bodies, SUBSEP)
      for (i = 1; i <= n; ++i) {
        if (bodies[i] != mine[name]) { printf "the AVX2 object builds %s otherwise\n", name; bad = 1; break }
      }
    }
    exit bad
  }' || status=1
exit $status
