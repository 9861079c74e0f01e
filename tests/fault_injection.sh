#!/usr/bin/env bash
# Faults the program meets only on a real system, through the real binary: failed and
# interrupted reads, writes and closes injected with strace, a pipe whose reader has gone, and
# the file-size limit, failed status calls, interrupts. Each row checks the console text, how the
# program ended (the exit code, or the signal that killed it: WAIT_STATUS tells them apart, which
# a shell's $? cannot) and the output's bytes.
#
#   fault_injection.sh QUILLON WAIT_STATUS [WRAPPER...]
#
# WRAPPER, when given, runs the program (valgrind, for instance). Without strace the injected
# rows are skipped, and the script says so and exits 77, which CTest reports as skipped.
set -uo pipefail

quillon=$(realpath "$1")
wait_status=$(realpath "$2")
shift 2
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

# Runs COMMAND... with wait_status, which notes in ./ended how it ended.
run() {
  rm -f "$work/ended"
  "$wait_status" "$work/ended" "$@"
}

# Checks how the last run ended: ENDING is "exited N" or "killed by SIGNAME".
ended() {
  [ "$(cat ended 2> /dev/null)" = "$1" ] || fail "$(cat ended 2> /dev/null), expected $1"
}

# Compares the run's console (./console), exit code and output file with what is expected.
#   check EXIT CONSOLE OUTPUT_FILE EXPECTED_OUTPUT_FILE
# EXPECTED_OUTPUT_FILE "device": the output is a device or a pipe, whose bytes are not compared;
# "none": no output file was made.
check() {
  local code=$1 console=$2 output=$3 expected=$4
  ended "exited $code"
  printf '%s\n%s\n' "$banner" "$console" > expected.console
  cmp -s console expected.console || fail "console: $(cat console)"
  if [ "$expected" = none ]; then
    [ ! -e "$output" ] || fail "an output file was made"
  elif [ "$expected" != device ]; then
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
# valgrind are counted, and with decode-fds=path, which shows the file beside each descriptor. A
# call on FILE names it: by a descriptor, or by the name as the command line spells it.
#   ordinal TRACE SYSCALL FILE K
ordinal() {
  awk -v call="$2" -v on="<$(absolute "$3")>" -v named="\"$3\"" -v k="$4" '
    match($0, /^[0-9]+ +[a-z0-9_]+\(/) {
      split(substr($0, 1, RLENGTH - 1), head, " ")
      if (head[2] != call) next
      n++
      if (index($0, call "(") && (index($0, on) || index($0, named)) && ++hits == k) {
        print n
        exit
      }
    }' "$1"
}

# Standard output for the runs of run_injected: ./console, or with appended_to=FILE that file,
# holding the line "an earlier run" before each run, appended to.
appended_to=
earlier='an earlier run'
into() {
  if [ -n "$appended_to" ]; then
    printf '%s\n' "$earlier" > "$appended_to"
    "$@" >> "$appended_to"
  else
    "$@" > console
  fi
}

# The calls traced, and so those a row may inject into: the reads, writes and closes, and the
# status calls (stat, fstat and the like: which ones the C library makes differs).
traced=read,write,close,%stat,%fstat

# Runs the program under strace with INJECTION... (each SYSCALL:FILE:K:ERRNO or SYSCALL:FILE:K:SIGNAL,
# applied in turn: each one's call number is read off a trace with the ones before it in force).
#   run_injected LAYOUT INPUT OUTPUT INJECTION...
run_injected() {
  local layout=$1 input=$2 output=$3
  shift 3
  local paths=() injections=() injection call file k errno n
  for injection in "$@"; do
    IFS=: read -r call file k errno <<< "$injection"
    paths+=(-P "$(absolute "$file")" -P "$file")
  done
  for injection in "$@"; do
    IFS=: read -r call file k errno <<< "$injection"
    into strace -f -qq -o trace -e decode-fds=path "${paths[@]}" -e trace="$traced" \
      "${injections[@]}" "${wrapper[@]}" "$quillon" "$layout" "$input" "$output" 2> /dev/null
    n=$(ordinal trace "$call" "$file" "$k")
    [ -n "$n" ] || { fail "no call $k of $call on $file in the trace"; return 1; }
    # A signal (SIGINT) is sent as the call starts, which then runs; an errno makes it fail.
    case $errno in
      SIG*) injections+=(-e "inject=$call:signal=${errno#SIG}:when=$n") ;;
      *) injections+=(-e "inject=$call:error=$errno:when=$n") ;;
    esac
  done
  into run strace -f -qq -o /dev/null "${paths[@]}" -e trace="$traced" "${injections[@]}" \
    "${wrapper[@]}" "$quillon" "$layout" "$input" "$output" 2> /dev/null
}

# Checks a run that SIGNAL (INT, TERM...) ended: killed by it, the banner alone on the console,
# and OUTPUT a proper prefix of FULL that ends with a whole record.
#   interrupted SIGNAL OUTPUT FULL
interrupted() {
  local signal=$1 output=$2 full=$3 size
  ended "killed by SIG$signal"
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
    # A signal these tests were started with ignored (under nohup, say) stays ignored in the
    # program too: the run goes on to its end.
    if [ -n "$(trap -p "$signal")" ]; then
      fault_row "SIG$signal, ignored from the start, as the second write starts" \
        0 "$(printf 'Conversion successfully\n30000 Areas written to Output File')" large.eco \
        A large.lst out.eco "write:out.eco:2:SIG$signal"
      continue
    fi
    row="SIG$signal as the second write starts"
    # (The shell's own note of a process ended by a signal goes nowhere.)
    run_injected A large.lst out.eco "write:out.eco:2:SIG$signal" 2> /dev/null
    interrupted "$signal" out.eco large.eco
    rm -f out.eco
  done

  # A status call that fails for another reason than the name leading nowhere: whether the output
  # is the input, or standard output's file, is unknown, and nothing is opened for writing.
  strace -f -qq -o status.trace -P small.lst -e trace=%stat,%fstat "$quillon" A small.lst \
    out.eco > /dev/null 2>&1
  status_call=$(awk '{ sub(/\(.*/, "", $2); print $2; exit }' status.trace)
  rm -f out.eco
  cannot_open="Cannot open ouput file <%s> for writing"
  fault_row "the input's status fails" 3 "Cannot open input file <small.lst> for reading" none \
    A small.lst out.eco "$status_call:small.lst:1:EIO"
  # The input's status, then the output name's; the list is a copy, which the fault would empty.
  cp small.lst same.lst
  fault_row "the output name's status fails where it names the input" \
    4 "$(printf "$cannot_open" same.lst)" small.lst \
    A same.lst same.lst "$status_call:same.lst:2:EIO"
  fault_row "the output name's status fails where it names no file yet" \
    4 "$(printf "$cannot_open" out.eco)" none \
    A small.lst out.eco "$status_call:out.eco:1:ELOOP"

  # The same with standard output appended to the file named: the calls on it are the output
  # name's status (against the input's), standard output's, then the output name's again.
  appended_to=log
  printf '%s\n%s\n'"$cannot_open"'\n' "$earlier" "$banner" log > expected.log
  for injection in 2:EIO 3:EOVERFLOW; do
    row="standard output appended to the file named, status call ${injection%:*} failing"
    run_injected A small.lst log "$status_call:log:$injection"
    ended "exited 4"
    cmp -s log expected.log || fail "standard output's file: $(cat log)"
  done
  appended_to=
else
  echo "strace not found (Debian: apt-get install strace): the injected faults are skipped"
  skipped=true
fi

row="a pipe whose reader leaves after 100 bytes"
mkfifo fifo
head -c 100 fifo > /dev/null &
run "${wrapper[@]}" "$quillon" A large.lst fifo > console
wait
check 4 "Error writing output file <fifo>
Conversion aborted!" fifo device

# An interrupt while the program waits to write into a pipe: the block is finished, and what
# the reader gets ends with a whole record. The program is started with the signals at their
# defaults, since a background job of a script starts with SIGINT ignored, and keeps it so.
for signal in INT TERM; do
  row="SIG$signal while writing into a pipe"
  rm -f fifo ended && mkfifo fifo
  env --default-signal=INT,TERM "$wait_status" ended "${wrapper[@]}" "$quillon" A huge.lst fifo \
    > console &
  pid=$!
  exec 3< fifo
  head -c 100000 <&3 > got  # the program is now waiting for the reader
  kill -s "$signal" "$pid"  # wait_status passes it on
  cat <&3 >> got
  exec 3<&-
  wait "$pid" 2> /dev/null
  interrupted "$signal" got huge.eco
done

# OUTPUTFILE naming the file that standard output goes to, under each of its names: nothing is
# written but the messages, and a file appended to keeps what it held. A pipe or /dev/null as
# standard output is no file to protect.
for name in /dev/stdout /dev/fd/1 /proc/self/fd/1 console "$work/console"; do
  row="output onto standard output's file as $name"
  run "${wrapper[@]}" "$quillon" A small.lst "$name" > console
  check 4 "Output file <$name> is the standard output" console device
done
for name in /dev/stdout /proc/self/fd/1 log; do
  row="output onto standard output's file as $name, appended to"
  printf '%s\n' "$earlier" > log
  run "${wrapper[@]}" "$quillon" A small.lst "$name" >> log
  ended "exited 4"
  printf '%s\n%s\nOutput file <%s> is the standard output\n' "$earlier" "$banner" "$name" \
    > expected.log
  cmp -s log expected.log || fail "standard output's file: $(cat log)"
done
row="output onto standard output, a pipe"
run "${wrapper[@]}" "$quillon" A small.lst /dev/stdout | cat > piped
cat small.eco > expected.piped
printf '%s\n%s\n' "$banner" "$converted2" >> expected.piped
ended "exited 0"
cmp -s piped expected.piped || fail "through the pipe: $(cat piped)"
row="output onto standard output, /dev/null"
run "${wrapper[@]}" "$quillon" A small.lst /dev/stdout > /dev/null
ended "exited 0"

row="the file-size limit"
rm -f ended
(ulimit -f 64 && exec "$wait_status" "$work/ended" "${wrapper[@]}" "$quillon" A huge.lst out.eco) \
  > console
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
