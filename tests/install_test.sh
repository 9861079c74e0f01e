#!/bin/sh
# Installs the build into a temporary prefix, and packs it as a Debian package when dpkg-deb is
# there; in both, the manual page must be present and the program must convert an example.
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
converts "$work/prefix/bin/quillon" A

if command -v dpkg-deb >/dev/null; then
  (cd "$build" && cpack -G DEB -B "$work/package" >/dev/null)
  dpkg-deb -x "$work"/package/quillon_*.deb "$work/root"
  test -f "$work/root/usr/share/man/man1/quillon.1.gz"
  converts "$work/root/usr/bin/quillon" B
  dpkg-deb -f "$work"/package/quillon_*.deb Package Version Depends
fi
echo "installed and packaged"
