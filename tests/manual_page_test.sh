#!/bin/sh
# Each manual page renders without a single warning. Without groff, says so and exits 77, which
# CTest reports as skipped.
#   manual_page_test.sh PAGE...
command -v groff >/dev/null || {
  echo "groff not found (Debian: apt-get install groff-base): the manual pages are not checked"
  exit 77
}
status=0
for page in "$@"; do
  warnings=$(groff -ww -man -Tutf8 "$page" 2>&1 >/dev/null)
  if [ -n "$warnings" ]; then
    echo "$page: $warnings"
    status=1
  fi
done
exit $status
