#!/bin/sh
# Usage: instruction_sets_test.sh BINARY OBJECT...
# Only the fast way's AVX2 and AVX-512 sources may run AVX2 or BMI instructions, and only the
# AVX-512 source AVX-512 ones, so that nothing the SSE2 and the general ways run faults on a
# processor without them, or reads a result such a processor gives otherwise, and nothing the
# AVX2 way runs faults on a processor with AVX2 and without AVX-512:
#   - every function of BINARY that holds an instruction encoded with VEX (AVX, AVX2) or one of
#     BMI1 and BMI2 is one of those sources' own: its name names ClassifyAvx2 or avx2,
#     ClassifyAvx512 or avx512;
#   - every function of BINARY that holds an AVX-512 instruction (encoded with EVEX, or naming
#     a mask register, a zmm register or one of the registers 16-31) is the AVX-512 source's
#     own: its name names ClassifyAvx512 or avx512;
#   - every function that the AVX2 or the AVX-512 source's object shares with another of the
#     OBJECTs (an inline function the linker keeps one copy of) is built alike in all of them.
#     tzcnt only shows this: it is also the encoding of `rep bsf`, which compilers emit for every
#     x86-64 processor, and a processor without BMI1 runs it as bsf, with another result for
#     zero.
# Exits 77 (skipped) without objdump.
set -eu
command -v objdump > /dev/null || { echo "objdump not found: skipped"; exit 77; }
binary=$1
shift
status=0

# With the raw bytes, to tell EVEX (its first byte 0x62, which is no instruction of its own in
# 64-bit code): the fields are the address, the bytes and the instruction; a long instruction's
# further bytes come on lines of their own, without an instruction.
has512=0
for object in "$@"; do case $object in *fast_way_avx512*) has512=1 ;; esac; done
objdump -d -C "$binary" | awk -F '\t' -v binary="$binary" -v has512=$has512 '
  /^[0-9a-f]+ <.*>:$/ { name = substr($0, index($0, "<")); next }
  NF < 3 { next }
  {
    split($3, words, " ")
    op = words[1]
    # Bytes that are no instruction: the data clang puts before a function under
    # -fsanitize=function, which may begin with 0x62 as EVEX does.
    if (op == "(bad)") next
    evex = $2 ~ /^(67 )?62 / || $3 ~ /%(k[0-7]|zmm[0-9]+|[xy]mm(1[6-9]|2[0-9]|3[01]))([^0-9]|$)/
    vex = evex || op ~ /^(v[a-z0-9]+|andn|bextr|blsi|blsmsk|blsr|bzhi|mulx|pdep|pext|rorx|sarx|shlx|shrx)$/
    if (!vex) next
    if (name ~ /ClassifyAvx512|avx512/) { own512 += evex; next }
    if (!evex && name ~ /ClassifyAvx2|avx2/) { own2++; next }
    if (!(name in reported)) { reported[name] = 1; printf "%s: %s holds %s\n", binary, name, op }
    foreign++
  }
  END {
    if (own2 == 0) { printf "%s: no AVX2 instruction in the AVX2 way\n", binary; exit 1 }
    if (has512 && own512 == 0) { printf "%s: no AVX-512 instruction in the AVX-512 way\n", binary; exit 1 }
    exit foreign > 0
  }' || status=1

# Objects that hold only what link-time optimisation reads (clang's bitcode; g++ keeps machine
# code beside it in the fast way's objects) cannot be compared: the binary's half above is all
# that is checked, and the test says so and reports itself skipped.
for object in "$@"; do
  case $object in *fast_way_avx2* | *fast_way_avx512*) ;; *) continue ;; esac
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
  {
    set = $1 ~ /fast_way_avx512/ ? "AVX-512" : $1 ~ /fast_way_avx2/ ? "AVX2" : ""
    if (set == "AVX2") avx2 = 1
    if (set != "") bodies_of_set[$2, set] = $3
    else others[$2] = others[$2] SUBSEP $3
  }
  END {
    if (!avx2) { print "no machine code in the AVX2 object: nothing compared"; exit 1 }
    for (key in bodies_of_set) {
      split(key, parts, SUBSEP)
      name = parts[1]; set = parts[2]; mine = bodies_of_set[key]
      # Against the other objects, and the AVX2 against the AVX-512 copy.
      all = others[name]
      if (set == "AVX2" && (name, "AVX-512") in bodies_of_set) all = all SUBSEP bodies_of_set[name, "AVX-512"]
      if (all == "") continue
      n = split(substr(all, 2), bodies, SUBSEP)
      for (i = 1; i <= n; ++i) {
        if (bodies[i] != mine) { printf "the %s object builds %s otherwise\n", set, name; bad = 1; break }
      }
    }
    exit bad
  }' || status=1
exit $status
