#!/bin/sh
# Installs the build into a temporary prefix, and packs it as a Debian package when dpkg-deb is
# there; in both, the manual page, the licence, the changelog and the examples must be present
# and the program must convert an example. The package must satisfy lintian, where it is
# installed, without an error or a warning; and the program must need no C++ runtime, whose
# loading would double the time a short list takes.
#   install_test.sh BUILD_DIR SOURCE_DIR
set -eu
build=$1
source=$2
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

converts() {  # converts PROGRAM LAYOUT
  name=layout-$(echo "$2" | tr 'A-F' 'a-f')
  "$1" "$2" "$source/examples/$name.lst" "$work/out.eco" >/dev/null
  cmp "$work/out.eco" "$source/examples/$name.eco"
}

cmake --install "$build" --prefix "$work/prefix" >/dev/null
test -f "$work/prefix/share/man/man1/quillon.1.gz" || test -f "$work/prefix/share/man/man1/quillon.1"
test -f "$work/prefix/share/doc/quillon/copyright"
cmp "$work/prefix/share/doc/quillon/examples/layout-c.lst" "$source/examples/layout-c.lst"
converts "$work/prefix/bin/quillon" A
# A sanitized build carries the sanitizers' runtimes, and the C++ runtime with them.
if command -v readelf >/dev/null && ! readelf -d "$work/prefix/bin/quillon" | grep -q libasan; then
  if readelf -d "$work/prefix/bin/quillon" | grep -E 'NEEDED.*(libstdc\+\+|libgcc_s|libm\.)'; then
    echo "the program needs the C++ runtime"
    exit 1
  fi
fi

if command -v dpkg-deb >/dev/null; then
  (cd "$build" && cpack -G DEB -B "$work/package" >/dev/null)
  dpkg-deb -x "$work"/package/quillon_*.deb "$work/root"
  test -f "$work/root/usr/share/man/man1/quillon.1.gz"
  test -f "$work/root/usr/share/doc/quillon/changelog.gz"
  grep -q '^License: Expat' "$work/root/usr/share/doc/quillon/copyright"
  converts "$work/root/usr/bin/quillon" B
  dpkg-deb -f "$work"/package/quillon_*.deb Package Version Section Depends
  if command -v lintian >/dev/null; then
    lintian --fail-on error,warning "$work"/package/quillon_*.deb
  else
    echo "lintian not found (Debian: apt-get install lintian): the package is not checked"
  fi
fi
echo "installed and packaged"
