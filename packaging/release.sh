#!/bin/sh
# SPDX-License-Identifier: ISC
# Usage: packaging/release.sh [--source] [--] [DIR]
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
# With --source it writes the two source tarballs alone, which is all the
# distributions' packages need: on any machine, without musl or cmake.
# The files are made in a directory of their own inside DIR and renamed
# into place once all are complete, so that a failure leaves DIR as it was;
# the static build runs in a temporary directory.
# The same commit gives the same bytes wherever, whenever and under whatever
# umask it is run. The binary tarball's times are SOURCE_DATE_EPOCH, by
# default the commit's. Needs a git checkout, and for the full run cmake
# and musl-tools on x86-64.
set -eu
umask 022

fail() { printf 'release.sh: %s\n' "$*" >&2; exit 1; }
usage() { printf 'usage: release.sh [--source] [--] [DIR]\n' >&2; exit 2; }
source_only=
case ${1-} in
--source) source_only=yes; shift ;;
esac
case ${1-} in
--) shift ;;
-?*) usage ;;
esac
[ $# -le 1 ] || usage
dir=${1:-release}
# Not $(cd "$dir" && pwd): that would drop a newline that ends the name.
case $dir in
/*) ;;
*) dir=$PWD/$dir ;;
esac
cd "$(dirname "$0")/.."

git rev-parse --verify -q HEAD >/dev/null || fail "$PWD is not a git checkout"
version=$(sh packaging/version.sh) || exit 1
if [ -z "${SOURCE_DATE_EPOCH:-}" ]; then
	SOURCE_DATE_EPOCH=$(git log -1 --format=%ct) || fail "git log failed"
fi
src=tailat-$version
bin=tailat-$version-x86_64-linux-musl
# musl's MIT licence asks that its notice go with every copy of its code,
# and the static binary is one. Debian's musl package ships the notice.
musl_notice=/usr/share/doc/musl/copyright
if [ -z "$source_only" ]; then
	machine=$(uname -m) || fail "uname -m failed"
	[ "$machine" = x86_64 ] || fail "the static build is for x86-64, not $machine: use --source"
	[ -f "$musl_notice" ] || fail "no $musl_notice: install musl-tools, or use --source"
fi

# DIR is made only now, and removed again on failure if it was made here.
made=
if [ ! -d "$dir" ]; then
	mkdir -p "$dir" || fail "cannot make $dir"
	made=yes
fi
work=
build=
finished=
trap 'rm -rf ${work:+"$work"} ${build:+"$build"}; [ -n "$finished" ] || [ -z "$made" ] || rmdir "$dir" 2>/dev/null || :' EXIT
trap 'exit 1' HUP INT TERM
work=$(mktemp -d "$dir/.tailat-release.XXXXXX") || fail "cannot make a directory in $dir"

# git's own gzip may change between its versions; gzip -n leaves out the
# name and time of the input. git's output goes to a file first, since a
# pipeline would have only gzip's status.
git -c tar.umask=022 archive --format=tar --prefix="$src/" HEAD >"$work/$src.tar" ||
	fail "git archive failed"
gzip -9n <"$work/$src.tar" >"$work/$src.tar.gz" || fail "gzip of the source tarball failed"
cp "$work/$src.tar.gz" "$work/tailat_$version.orig.tar.gz" || fail "cannot copy the orig tarball"
files="$src.tar.gz tailat_$version.orig.tar.gz"

if [ -z "$source_only" ]; then
	# The build is elsewhere: CMake takes no newline in a path, and DIR's
	# name may hold one.
	build=$(mktemp -d) || fail "cannot make a build directory"
	tar -xf "$work/$src.tar" -C "$build" || fail "cannot unpack the source tarball"
	(
		unset CXXFLAGS LDFLAGS
		cmake -S "$build/$src" -B "$build/build" -DTAILAT_STATIC=ON \
			-DCMAKE_TOOLCHAIN_FILE="$build/$src/cmake/x86_64-linux-musl.cmake"
		cmake --build "$build/build"
		cmake --install "$build/build" --prefix "$build/$bin" --strip
	) >"$build/build.log" 2>&1 || { cat "$build/build.log" >&2; fail "the musl build failed"; }
	doc=$build/$bin/share/doc/tailat
	mkdir -p "$doc" || fail "cannot make $doc"
	cp "$build/$src/LICENSE" "$doc/" || fail "cannot copy LICENSE"
	cp "$build/$src/packaging/static-README.md" "$doc/README.md" || fail "cannot copy the README"
	cp "$musl_notice" "$doc/COPYRIGHT.musl" || fail "cannot copy $musl_notice"
	tar -C "$build" --sort=name --format=ustar --owner=0 --group=0 --numeric-owner \
		--mode=u=rwX,go=rX --mtime="@$SOURCE_DATE_EPOCH" -cf "$work/$bin.tar" "$bin" ||
		fail "tar of the binary tarball failed"
	gzip -9n <"$work/$bin.tar" >"$work/$bin.tar.gz" || fail "gzip of the binary tarball failed"
	(cd "$work" && sha256sum "$src.tar.gz" "$bin.tar.gz" >SHA256SUMS) || fail "sha256sum failed"
	files="$files $bin.tar.gz SHA256SUMS"
fi

# Every file is complete: each now replaces its namesake in DIR.
for f in $files; do
	mv -f "$work/$f" "$dir/$f" || fail "cannot move $f into $dir"
done
finished=yes
cd "$dir"
if [ -n "$source_only" ]; then
	sha256sum "$src.tar.gz"
else
	cat SHA256SUMS
fi
