#!/bin/sh
# The web page's browser tests (page_test.py) in Debian's headless Chromium:
#   tests/web/run.sh PAGE QUILLON QUILLON_PROBE EXAMPLES [MAKE_LIST]
# PAGE is the page built by the emscripten toolchain (its build's quillon-web/), QUILLON and
# QUILLON_PROBE the native programs of the same tree; with MAKE_LIST (quillon_make_list), once
# built, a 50 MiB list is converted in the page too. Exits 77 (skipped), saying which package is
# missing, where the page could not be built or the browser cannot be driven.
set -eu
page=$1
here=$(cd "$(dirname "$0")" && pwd)

skip() {  # skip PACKAGE WHAT
  echo "$1 not found (Debian: apt-get install $1): $2; the web page is not tested"
  exit 77
}

if [ ! -f "$page/index.html" ]; then
  command -v emcc >/dev/null || skip emscripten "the page cannot be built"
  echo "$page/index.html not found: build the page first (cmake/emscripten.cmake)"
  exit 1
fi
chromium=${CHROMIUM:-$(command -v chromium || true)}
[ -n "$chromium" ] || skip chromium "no browser"
command -v chromedriver >/dev/null || [ -n "${CHROMEDRIVER:-}" ] ||
  skip chromium-driver "the browser cannot be driven"
# Debian's python3, where python3-selenium installs, before any other on the PATH.
python=${PYTHON:-/usr/bin/python3}
[ -x "$python" ] || python=python3
"$python" -c 'import selenium' 2>/dev/null || skip python3-selenium "the browser cannot be driven"

# The list maker is built only when asked for (its target quillon_make_list).
if [ $# -ge 5 ] && [ -x "$5" ]; then
  QUILLON_MAKE_LIST=$5
  export QUILLON_MAKE_LIST
fi
CHROMIUM=$chromium
export CHROMIUM
exec "$python" "$here/page_test.py" "$1" "$2" "$3" "$4"
