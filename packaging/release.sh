#!/bin/sh
# SPDX-License-Identifier: ISC
# Usage: packaging/release.sh [DIR]
# Writes the release files of the commit checked out, and their SHA256SUMS,
# into DIR (default: release/):
#   tailat-V.tar.gz                     git archive of the commit, without
#     what .gitattributes marks export-ignore (debian/)
#   tailat-V-x86_64-linux-musl.tar.gz   the tool built from that tarball,
#     static against musl and stripped, laid out as a prefix: bin/tailat,
#     share/man/man1/tailat.1, share/doc/tailat/LICENSE and README.md (from
#     packaging/static-README.md), and
#     share/doc/tailat/COPYRIGHT.musl, the notice of the musl linked in
# and, beside them, tailat_V.orig.tar.gz, the same bytes as tailat-V.tar.gz
# by the name Debian gives an upstream tarball: release.sh .. in a checkout
# leaves it where dpkg-buildpackage looks for it.
# The same commit gives the same bytes wherever, whenever and under whatever
# umask it is run. The binary tarball's times are SOURCE_DATE_EPOCH, by
# default the commit's. Needs a git checkout, cmake and musl-tools.
set -eu
umask 022
dir=${1:-release}
mkdir -p "$dir"
dir=$(cd "$dir" && pwd)
cd "$(dirname "$0")/.."

fail() { printf 'release.sh: %s\n' "$*" >&2; exit 1; }
git rev-parse --verify -q HEAD >/dev/null || fail "$PWD is not a git checkout"
[ "$(uname -m)" = x86_64 ] || fail "the static build is for x86-64, not $(uname -m)"
version=$(git show HEAD:CMakeLists.txt | sed -n 's/^[[:space:]]*VERSION \([0-9.]*\)$/\1/p')
[ -n "$version" ] || fail "no VERSION in CMakeLists.txt"
: "${SOURCE_DATE_EPOCH:=$(git log -1 --format=%ct)}"
src=tailat-$version
bin=tailat-$version-x86_64-linux-musl
# musl's MIT licence asks that its notice go with every copy of its code,
# and the static binary is one. Debian's musl package ships the notice.
musl_notice=/usr/share/doc/musl/copyright
[ -f "$musl_notice" ] || fail "no $musl_notice: install musl-tools"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# git's own gzip may change between its versions; gzip -n leaves out the
# name and time of the input.
git -c tar.umask=022 archive --format=tar --prefix="$src/" HEAD | gzip -9n >"$dir/$src.tar.gz"
cp "$dir/$src.tar.gz" "$dir/tailat_$version.orig.tar.gz"

tar -xzf "$dir/$src.tar.gz" -C "$work"
(
	unset CXXFLAGS LDFLAGS
	cmake -S "$work/$src" -B "$work/build" -DTAILAT_STATIC=ON \
		-DCMAKE_TOOLCHAIN_FILE="$work/$src/cmake/x86_64-linux-musl.cmake"
	cmake --build "$work/build"
	cmake --install "$work/build" --prefix "$work/$bin" --strip
) >"$work/build.log" 2>&1 || { cat "$work/build.log" >&2; fail "the musl build failed"; }
mkdir -p "$work/$bin/share/doc/tailat"
cp "$work/$src/LICENSE" "$work/$bin/share/doc/tailat/"
cp "$work/$src/packaging/static-README.md" "$work/$bin/share/doc/tailat/README.md"
cp "$musl_notice" "$work/$bin/share/doc/tailat/COPYRIGHT.musl"
tar -C "$work" --sort=name --format=ustar --owner=0 --group=0 --numeric-owner \
	--mode=u=rwX,go=rX --mtime="@$SOURCE_DATE_EPOCH" -cf - "$bin" | gzip -9n >"$dir/$bin.tar.gz"

cd "$dir"
sha256sum "$src.tar.gz" "$bin.tar.gz" >SHA256SUMS
cat SHA256SUMS
