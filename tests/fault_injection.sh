#!/usr/bin/env bash
# Faults the program meets only on a real system, through the real binary: failed and
# interrupted reads, writes and closes injected with strace, a pipe whose reader has gone, and
# the file-size limit. Each row checks the console text, the exit code and the output's bytes.
#
#   fault_injection.sh QUILLON [WRAPPER...]
#
# WRAPPER, when given, runs the program (valgrind, for instance). Without strace the injected
# rows are skipped, and the script says so and exits 77, which CTest reports as skipped.
set -uo pipefail

quillon=$(realpath "$1")
shift
wrapper=("$@")
# LeakSanitizer cannot work under ptrace; the rest of the suite looks for leaks.
export ASAN_OPTIONS="${ASAN_OPTIONS:+$ASAN_OPTIONS:}detect_leaks=0"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cd "$work" || exit 1

banner='QUORVEX ECHOLIST CONVERTER TOOL V1.1'
failures=0

fail() {
  echo "FAIL: $row: $*"
  failures=$((failures + 1))
}

# Compares the run's console (./console), exit code and output file with what is expected.
#   check EXIT CONSOLE OUTPUT_FILE EXPECTED_OUTPUT_FILE
# EXPECTED_OUTPUT_FILE "device": the output is a device or a pipe, whose bytes are not compared.
check() {
  local code=$1 console=$2 output=$3 expected=$4
  [ "${status:-}" = "$code" ] || fail "exit code $status, expected $code"
  printf '%s\n%s\n' "$banner" "$console" > expected.console
  cmp -s console expected.console || fail "console: $(cat console)"
  if [ "$expected" != device ]; then
    cmp -s "$output" "$expected" || fail "output differs from $expected ($(wc -c < "$output") bytes)"
  fi
}

# The absolute form of FILE, as strace shows it beside a descriptor.
absolute() {
  case $1 in
    /*) echo "$1" ;;
    *) echo "$work/$1" ;;
  esac
}

# The call number strace's when= needs for the K-th SYSCALL on FILE, read off a trace of the same
# command. The traces are made with -P, which limits both what is shown and what when= counts to
# the calls on the files named, so neither the loader's calls nor those of a wrapper such as
# valgrind are counted, and with decode-fds=path, which shows the file beside each descriptor.
#   ordinal TRACE SYSCALL FILE K
ordinal() {
  awk -v call="$2" -v on="<$(absolute "$3")>" -v k="$4" '
    match($0, /^[0-9]+ +[a-z0-9_]+\(/) {
      split(substr($0, 1, RLENGTH - 1), head, " ")
      if (head[2] != call) next
      n++
      if (index($0, call "(") && index($0, on) && ++hits == k) { print n; exit }
    }' "$1"
}

# Runs the program under strace with INJECTION... (each SYSCALL:FILE:K:ERRNO or SYSCALL:FILE:K:SIGNAL,
# applied in turn: each one's call number is read off a trace with the ones before it in force).
#   run_injected LAYOUT INPUT OUTPUT INJECTION...
run_injected() {
  local layout=$1 input=$2 output=$3
  shift 3
  local paths=() injections=() injection call file k errno n
  for injection in "$@"; do
    IFS=: read -r call file k errno <<< "$injection"
    paths+=(-P "$(absolute "$file")")
  done
  for injection in "$@"; do
    IFS=: read -r call file k errno <<< "$injection"
    strace -f -qq -o trace -e decode-fds=path "${paths[@]}" -e trace=read,write,close \
      "${injections[@]}" "${wrapper[@]}" "$quillon" "$layout" "$input" "$output" > /dev/null 2>&1
    n=$(ordinal trace "$call" "$file" "$k")
    [ -n "$n" ] || { fail "no call $k of $call on $file in the trace"; return 1; }
    # A signal (SIGINT) is sent as the call starts, which then runs; an errno makes it fail.
    case $errno in
      SIG*) injections+=(-e "inject=$call:signal=${errno#SIG}:when=$n") ;;
      *) injections+=(-e "inject=$call:error=$errno:when=$n") ;;
    esac
  done
  strace -f -qq -o /dev/null "${paths[@]}" -e trace=read,write,close "${injections[@]}" \
    "${wrapper[@]}" "$quillon" "$layout" "$input" "$output" > console 2>/dev/null
  status=$?
}

# Checks a run that SIGNAL (INT, TERM...) ended: its exit status, the banner alone on the console,
# and OUTPUT a proper prefix of FULL that ends with a whole record.
#   interrupted SIGNAL OUTPUT FULL
interrupted() {
  local signal=$1 output=$2 full=$3 size
  [ "${status:-}" = $((128 + $(kill -l "$signal"))) ] || fail "exit status $status, not SIG$signal"
  printf '%s\n' "$banner" | cmp -s console - || fail "console: $(cat console)"
  size=$(wc -c < "$output")
  [ "$size" -gt 0 ] && [ "$size" -lt "$(wc -c < "$full")" ] || fail "$size bytes written"
  cmp -s -n "$size" "$output" "$full" || fail "the output is not the start of the full output"
  [ "$(tail -c 2 "$output" | od -An -c | tr -d ' ')" = '\r\n' ] || fail "the last record is cut"
}

# The lists. small: two records. exact998: a line of 998 bytes and nothing after it, so the read
# after it is the one that would find the end. large: more than one output block (256 KiB).
# huge: over 2 MB.
printf 'T1 .. One\nT2 .. Two\n' > small.lst
printf 'T1,"One"\r\nT2,"Two"\r\n' > small.eco
d994=$(printf 'd%.0s' $(seq 994))
printf 'TAG %s' "$d994" > exact998.lst
printf 'TAG,"%s"\r\n' "$d994" > exact998.eco
awk 'BEGIN { for (i = 0; i < 30000; i++) printf "TAG%d .... Description number %d\n", i, i }' \
  > large.lst
"${wrapper[@]}" "$quillon" A large.lst large.eco > /dev/null
awk 'BEGIN { for (i = 0; i < 70000; i++) printf "TAG%d .... Description number %d\n", i, i }' \
  > huge.lst
"$quillon" A huge.lst huge.eco > /dev/null
: > empty
read_error="Error reading input file <small.lst>
Conversion aborted!"
converted2="Conversion successfully
2 Areas written to Output File"

write_error() { printf 'Error writing output file <%s>\nConversion aborted!' "$1"; }

# One row of the table: the program run with the injections, then its console, exit code and
# output checked; an output file is removed afterwards.
#   fault_row NAME EXIT CONSOLE EXPECTED_OUTPUT LAYOUT INPUT OUTPUT INJECTION...
fault_row() {
  row=$1
  local code=$2 console=$3 expected=$4 layout=$5 input=$6 output=$7
  shift 7
  run_injected "$layout" "$input" "$output" "$@" && check "$code" "$console" "$output" "$expected"
  if [ "$output" = out.eco ]; then rm -f out.eco; fi
}

skipped=false
if command -v strace > /dev/null; then
  fault_row "EIO on the first read" 3 "$read_error" empty \
    A small.lst out.eco read:small.lst:1:EIO
  fault_row "EIO on the read after a complete 998-byte line" \
    3 "$(printf 'Error reading input file <exact998.lst>\nConversion aborted!')" exact998.eco \
    A exact998.lst out.eco read:exact998.lst:2:EIO
  fault_row "EIO on a later read, output full: the write error wins" \
    4 "$(write_error /dev/full)" device \
    A small.lst /dev/full read:small.lst:2:EIO
  fault_row "EIO on a later read and on the output's close: the write error wins" \
    4 "$(write_error out.eco)" small.eco \
    A small.lst out.eco read:small.lst:2:EIO close:out.eco:1:EIO
  fault_row "EIO on the output's close alone" 4 "$(write_error out.eco)" small.eco \
    A small.lst out.eco close:out.eco:1:EIO
  fault_row "EINTR on the first read" 0 "$converted2" small.eco \
    A small.lst out.eco read:small.lst:1:EINTR
  fault_row "EINTR on the first write" 0 "$converted2" small.eco \
    A small.lst out.eco write:out.eco:1:EINTR
  fault_row "EINTR on a later write" \
    0 "$(printf 'Conversion successfully\n30000 Areas written to Output File')" large.eco \
    A large.lst out.eco write:out.eco:2:EINTR

  row="ENOSPC on the second write"
  run_injected A large.lst out.eco write:out.eco:2:ENOSPC
  # The first write, and no byte after it: its size is the one in the trace.
  first=$(awk -v on="<$work/out.eco>" 'index($0, "write(") && index($0, on) { print $NF; exit }' trace)
  head -c "$first" large.eco > first.eco
  check 4 "$(write_error out.eco)" out.eco first.eco
  [ "$first" -gt 0 ] && [ "$first" -lt "$(wc -c < large.eco)" ] || fail "first write of $first bytes"
  rm -f out.eco

  # An interrupt as a write starts: that write and the records converted before it are written,
  # the output closed, and the program ends by the signal, its banner on the console.
  for signal in INT TERM HUP; do
    row="SIG$signal as the second write starts"
    # (The shell's own note of a process ended by a signal goes nowhere.)
    run_injected A large.lst out.eco "write:out.eco:2:SIG$signal" 2> /dev/null
    interrupted "$signal" out.eco large.eco
    rm -f out.eco
  done
else
  echo "strace not found (Debian: apt-get install strace): the injected faults are skipped"
  skipped=true
fi

row="a pipe whose reader leaves after 100 bytes"
mkfifo fifo
head -c 100 fifo > /dev/null &
"${wrapper[@]}" "$quillon" A large.lst fifo > console
status=$?
wait
check 4 "Error writing output file <fifo>
Conversion aborted!" fifo device

# An interrupt while the program waits to write into a pipe: the block is finished, and what
# the reader gets ends with a whole record. The program is started with the signals at their
# defaults, since a background job of a script starts with SIGINT ignored, and keeps it so.
for signal in INT TERM; do
  row="SIG$signal while writing into a pipe"
  rm -f fifo && mkfifo fifo
  env --default-signal=INT,TERM "${wrapper[@]}" "$quillon" A huge.lst fifo > console &
  pid=$!
  exec 3< fifo
  head -c 100000 <&3 > got  # the program is now waiting for the reader
  kill -s "$signal" "$pid"
  cat <&3 >> got
  exec 3<&-
  wait "$pid" 2> /dev/null
  status=$?
  interrupted "$signal" got huge.eco
done

# OUTPUTFILE naming the file that standard output goes to, under each of its names: nothing is
# written but the messages. A pipe or /dev/null as standard output is no file to protect.
for name in /dev/stdout /dev/fd/1 /proc/self/fd/1 console "$work/console"; do
  row="output onto standard output's file as $name"
  "${wrapper[@]}" "$quillon" A small.lst "$name" > console
  status=$?
  check 4 "Output file <$name> is the standard output" console device
done
row="output onto standard output, a pipe"
"${wrapper[@]}" "$quillon" A small.lst /dev/stdout | cat > piped
status=${PIPESTATUS[0]}
cat small.eco > expected.piped
printf '%s\n%s\n' "$banner" "$converted2" >> expected.piped
[ "$status" = 0 ] || fail "exit code $status"
cmp -s piped expected.piped || fail "through the pipe: $(cat piped)"
row="output onto standard output, /dev/null"
"${wrapper[@]}" "$quillon" A small.lst /dev/stdout > /dev/null
status=$?
[ "$status" = 0 ] || fail "exit code $status"

row="the file-size limit"
(ulimit -f 64 && exec "${wrapper[@]}" "$quillon" A huge.lst out.eco) > console
status=$?
head -c 65536 huge.eco > limit.eco
check 4 "Error writing output file <out.eco>
Conversion aborted!" out.eco limit.eco
[ "$(wc -c < huge.lst)" -gt 2000000 ] || fail "the list is too small"

if [ "$failures" -gt 0 ]; then
  echo "$failures failed"
  exit 1
fi
$skipped && exit 77
echo "every fault row passed"
