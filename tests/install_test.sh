#!/bin/sh
# The installed program and its package, in one of three checks:
#   install_test.sh BUILD_DIR SOURCE_DIR install|package|lintian [sanitized]
# install: installs the build into a temporary prefix; the manual pages, the licence and the
#   examples must be there, both programs must run, and quillon must need no C++ runtime, whose
#   loading would double the time a short list takes.
# package: packs the build as a Debian package, which must hold the same and name the C library
#   it needs with its version.
# lintian: the package must satisfy lintian without an error or a warning.
# A check whose tools are missing says which and exits 77, which CTest reports as skipped.
set -eu
build=$1
source=$2
check=$3
sanitized=${4:-}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

converts() {  # converts PROGRAM LAYOUT
  name=layout-$(echo "$2" | tr 'A-F' 'a-f')
  "$1" "$2" "$source/examples/$name.lst" "$work/out.eco" >/dev/null
  cmp "$work/out.eco" "$source/examples/$name.eco"
}

skip() {  # skip PACKAGE WHAT
  echo "$1 not found (Debian: apt-get install $1): $2 is not checked"
  exit 77
}

pack() {
  (cd "$build" && cpack -G DEB -B "$work/package" >/dev/null)
  deb=$(echo "$work"/package/quillon_*.deb)
}

case $check in
  install)
    cmake --install "$build" --prefix "$work/prefix" >/dev/null
    test -f "$work/prefix/share/man/man1/quillon.1.gz" ||
      test -f "$work/prefix/share/man/man1/quillon.1"
    test -f "$work/prefix/share/doc/quillon/copyright"
    cmp "$work/prefix/share/doc/quillon/examples/layout-c.lst" "$source/examples/layout-c.lst"
    converts "$work/prefix/bin/quillon" A
    test -f "$work/prefix/share/man/man1/quillon-probe.1.gz" ||
      test -f "$work/prefix/share/man/man1/quillon-probe.1"
    test "$("$work/prefix/bin/quillon-probe" -q "$source/examples/layout-d.lst")" = D
    # A sanitized build carries the sanitizers' runtimes, and the C++ runtime with them.
    if command -v readelf >/dev/null && [ "$sanitized" != sanitized ]; then
      if readelf -d "$work/prefix/bin/quillon" | grep -E 'NEEDED.*(libstdc\+\+|libgcc_s|libm\.)'; then
        echo "the program needs the C++ runtime"
        exit 1
      fi
    fi
    echo "installed"
    ;;
  package)
    command -v dpkg-deb >/dev/null || skip dpkg "the Debian package"
    # Without dpkg-shlibdeps and file, at configure time too, the package cannot say which C
    # library it needs.
    command -v dpkg-shlibdeps >/dev/null || skip dpkg-dev "the Debian package"
    command -v file >/dev/null || skip file "the Debian package"
    pack
    dpkg-deb -x "$deb" "$work/root"
    test -f "$work/root/usr/share/man/man1/quillon.1.gz"
    test -f "$work/root/usr/share/doc/quillon/changelog.gz"
    grep -q '^License: Expat' "$work/root/usr/share/doc/quillon/copyright"
    converts "$work/root/usr/bin/quillon" B
    test -f "$work/root/usr/share/man/man1/quillon-probe.1.gz"
    test "$("$work/root/usr/bin/quillon-probe" -q "$source/examples/layout-e.lst")" = E
    dpkg-deb -f "$deb" Package Version Section Depends
    if ! dpkg-deb -f "$deb" Depends | grep -q 'libc6 (>= '; then
      echo "the package names no version of the C library (configure again with dpkg-dev)"
      exit 1
    fi
    echo "packaged"
    ;;
  lintian)
    command -v dpkg-deb >/dev/null || skip dpkg "the Debian package"
    command -v lintian >/dev/null || skip lintian "the Debian package"
    pack
    lintian --fail-on error,warning "$deb"
    echo "lintian is satisfied"
    ;;
  *)
    echo "unknown check $check"
    exit 2
    ;;
esac
