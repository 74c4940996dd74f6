#!/bin/sh
# SPDX-License-Identifier: ISC
# Usage: version.sh COPY SOURCE_DIR VERSION
# The version is set once, in CMakeLists.txt; each copy of it that the tree
# keeps must be the same. COPY is one of
#   manual  the .Os line of tailat.1
#   news    the top entry of NEWS.md
#   debian  debian/changelog
#   rpm     the Version: line of the RPM build file, in packaging/ or at the top
# A distribution may build a release under a version of its own, so the
# last two are compared by their upstream part alone: without an epoch
# (1:), a Debian revision (-1, -0.1) or a snapshot or repack suffix
# (+git20261218, +dfsg, ~rc1, ^20261218). Exits 77, skipped, where the file
# is not in this tree or the program that reads it is not installed.
set -eu
copy=$1 src=$2 version=$3

fail() { printf 'version: %s\n' "$*" >&2; exit 1; }
skip() { printf 'version: %s: skipped: %s\n' "$copy" "$*"; exit 77; }

# upstream VERSION: its upstream part, as above.
upstream() {
	v=${1#[0-9]*:}
	v=${v%-*}
	printf '%s\n' "${v%%[+~^]*}"
}

case $copy in
manual) file=tailat.1 ;;
news) file=NEWS.md ;;
debian) file=debian/changelog ;;
rpm)
	file=packaging/tailat.spec
	[ -f "$src/$file" ] || file=tailat.spec
	[ -f "$src/$file" ] || skip "no RPM build file in this tree"
	;;
*) fail "no such copy: $copy" ;;
esac
[ -f "$src/$file" ] || skip "no $file in this tree"

want=$version
case $copy in
manual)
	said=$(sed -n 's/^\.Os //p' "$src/$file")
	want="tailat $version"
	;;
news) said=$(sed -n '/^## /{s/^## \([^ ]*\).*/\1/p;q;}' "$src/$file") ;;
debian)
	command -v dpkg-parsechangelog >/dev/null || skip "dpkg-parsechangelog is not installed"
	said=$(dpkg-parsechangelog -l "$src/$file" -S Version)
	;;
rpm) said=$(sed -n '/^Version:/{s/^Version:[[:space:]]*\([^[:space:]]*\).*/\1/p;q;}' "$src/$file") ;;
esac
got=$said
case $copy in
debian | rpm) got=$(upstream "$said") ;;
esac

if [ "$got" != "$said" ]; then
	said="$said', upstream '$got"
fi
[ "$got" = "$want" ] || fail "$file says '$said'; CMakeLists.txt makes it '$want'"
echo "version: $file says '$said', as CMakeLists.txt does"
