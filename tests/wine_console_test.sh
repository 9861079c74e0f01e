#!/bin/sh
# The Windows build started by wine from a Unix shell, which hands a file on as standard output
# without the file index Windows would give: standard output's own file is still told from
# another file, and a run onto another file converts. Standard input, which the C runtime opens
# in text mode, is read byte for byte all the same.
#
#   wine_console_test.sh WINE QUILLON_EXE PROBE_EXE
set -u
wine=$1
quillon=$2
probe=$3
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cd "$work" || exit 1

failures=0
fail() {
  echo "FAIL: $*"
  failures=$((failures + 1))
}
banner='QUORVEX ECHOLIST CONVERTER TOOL V1.1'
printf 'T1 .. One\nT2 .. Two\n' > in.lst

printf 'kept\n' > log
"$wine" "$quillon" A in.lst log >> log
status=$?
[ "$status" = 4 ] || fail "onto standard output's file: exit $status"
printf 'kept\n%s\r\nOutput file <log> is the standard output\r\n' "$banner" > expected
cmp -s log expected || fail "standard output's file: $(cat log)"

"$wine" "$quillon" A in.lst out.eco > log
status=$?
[ "$status" = 0 ] || fail "onto another file: exit $status"
printf '%s\r\nConversion successfully\r\n2 Areas written to Output File\r\n' "$banner" > expected
cmp -s log expected || fail "the console: $(cat log)"
printf 'T1,"One"\r\nT2,"Two"\r\n' > expected
cmp -s out.eco expected || fail "the output: $(cat out.eco)"

# A UTF-16 list whose bytes hold 0x1A (U+011A is 1A 01), which text mode takes for the end.
printf '\377\376T\0001\000\n\000 \000\032\001\n\000T\0002\000\n\000 \000T\000w\000o\000\n\000' > utf16.lst
"$wine" "$probe" - < utf16.lst > log
status=$?
[ "$status" = 0 ] || fail "a UTF-16 list on standard input: exit $status"
printf 'standard input: 4 lines, UTF-16LE with a byte-order mark\r\n' > expected
head -n 1 log | cmp -s - expected || fail "a UTF-16 list on standard input: $(head -n 1 log)"

[ "$failures" = 0 ] || exit 1
echo "wine's standard output told apart, and standard input read whole"
