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
# A name, once released, keeps its bytes: where DIR holds a release file
# with other bytes, a SHA256SUMS that does not verify, or something other
# than a file where a release file goes, the run stops before it writes
# into DIR. An identical file is left as it is. SHA256SUMS keeps its lines
# and gains the run's, so that releases of several versions share DIR.
# The files are made in a temporary directory, copied into one of their
# own inside DIR, and linked into place with the signals ignored, so that
# a failure or a signal leaves DIR as it was, or with the whole release;
# a signal after the last link is ignored, and the run succeeds. Where
# flock(1) is, a run holds a lock on DIR from its checks to its end, and
# another run into DIR meanwhile is refused; holding it, a run removes
# the .tailat-release.* directories a killed run left. Without flock,
# runs into one DIR must not overlap.
# The same commit gives the same bytes wherever, whenever and under whatever
# umask it is run. The binary tarball's times are SOURCE_DATE_EPOCH, by
# default the commit's. Needs a git checkout, and for the full run cmake
# 3.24 or later, for the musl preset, and musl-tools on x86-64.
set -eu
umask 022

# shellcheck source=packaging/common.sh
. "$(dirname "$0")/common.sh"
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
# Without a trailing slash each parent is one ${d%/*} up, for the count
# of directories made below.
while :; do
	case $dir in
	?*/) dir=${dir%/} ;;
	*) break ;;
	esac
done

# The traps come before anything is made: tmp, stage, the links made into
# DIR and the directories made for it go again unless the run finished.
tmp=
stage=
linked=
missing=0
made=0
finished=
cleanup() {
	trap '' HUP INT TERM
	if [ -z "$finished" ]; then
		for f in $linked; do
			rm -f "$dir/$f"
		done
	fi
	rm -rf ${tmp:+"$tmp"} ${stage:+"$stage"}
	[ -z "$finished" ] || return 0
	# The directories this run made go if they are empty: the top $made
	# of the $missing that DIR lacked, from the lowest made up.
	d=$dir
	while [ "$missing" -gt "$made" ]; do
		d=${d%/*}
		missing=$((missing - 1))
	done
	while [ "$made" -gt 0 ]; do
		rmdir "$d" 2>/dev/null || :
		d=${d%/*}
		made=$((made - 1))
	done
}
trap cleanup EXIT
trap 'exit 1' HUP INT TERM

cd "$(dirname "$0")/.."
git rev-parse --verify -q HEAD >/dev/null || fail "$PWD is not a git checkout"
version=$(sh packaging/version.sh) || exit 1
if [ -z "${SOURCE_DATE_EPOCH:-}" ]; then
	SOURCE_DATE_EPOCH=$(git log -1 --format=%ct) || fail "git log failed"
fi
src=tailat-$version
bin=tailat-$version-x86_64-linux-musl
files="$src.tar.gz tailat_$version.orig.tar.gz"
[ -n "$source_only" ] || files="$files $bin.tar.gz"
# musl's MIT licence asks that its notice go with every copy of its code,
# and the static binary is one. Debian's musl package ships the notice.
musl_notice=/usr/share/doc/musl/copyright
if [ -z "$source_only" ]; then
	machine=$(uname -m) || fail "uname -m failed"
	[ "$machine" = x86_64 ] || fail "the static build is for x86-64, not $machine: use --source"
	[ -f "$musl_notice" ] || fail "no $musl_notice: install musl-tools, or use --source"
fi

# What DIR holds already is checked before anything is built.
if [ -e "$dir" ] && [ ! -d "$dir" ]; then
	fail "$dir is not a directory"
fi
# DIR and those of its parents that are missing are made one at a time,
# from the top, each counted for the trap before it is made; one that
# another run made meanwhile makes this run the owner of none above it.
d=$dir
while [ -n "$d" ] && [ ! -d "$d" ]; do
	missing=$((missing + 1))
	d=${d%/*}
done
n=$missing
while [ "$n" -gt 0 ]; do
	d=$dir
	i=1
	while [ "$i" -lt "$n" ]; do
		d=${d%/*}
		i=$((i + 1))
	done
	made=$((made + 1))
	if ! mkdir "$d" 2>/dev/null; then
		[ -d "$d" ] || { made=$((made - 1)) && fail "cannot make $d"; }
		made=0
		missing=$((n - 1))
	fi
	n=$((n - 1))
done
if command -v flock >/dev/null; then
	exec 9<"$dir"
	if ! flock -n 9; then
		# What this run made is the other run's now.
		made=0
		fail "$dir is in use by another release.sh run: run again once it has ended"
	fi
fi
# A staging directory in DIR is what a run killed before its end left, as
# no other run is under way.
for d in "$dir"/.tailat-release.*; do
	if [ -e "$d" ] || [ -L "$d" ]; then
		rm -rf "$d" || fail "cannot remove $d, left by a run that was killed"
	fi
done
for f in $files SHA256SUMS; do
	if { [ -e "$dir/$f" ] || [ -L "$dir/$f" ]; } && [ ! -f "$dir/$f" ]; then
		fail "$dir/$f is in the way: it is not a file"
	fi
done
if [ -e "$dir/SHA256SUMS" ]; then
	(cd "$dir" && sha256sum --quiet --strict -c SHA256SUMS) >&2 ||
		fail "$dir/SHA256SUMS does not verify the files it lists"
fi
# same FILE: DIR holds no FILE, or one with the bytes of the FILE just made.
same() {
	[ -e "$dir/$1" ] || return 0
	status=0
	cmp -s "$tmp/$1" "$dir/$1" || status=$?
	case $status in
	0) ;;
	1) fail "$dir/$1 exists with other bytes: a name keeps the bytes it was released with, so this commit needs a new version" ;;
	*) fail "cannot compare $dir/$1" ;;
	esac
}

# The build is here too: CMake takes no newline in a path, and DIR's name
# may hold one.
tmp=$(mktemp -d) || fail "cannot make a temporary directory"
# git's own gzip may change between its versions; gzip -n leaves out the
# name and time of the input. git's output goes to a file first, since a
# pipeline would have only gzip's status.
git -c tar.umask=022 archive --format=tar --prefix="$src/" HEAD >"$tmp/$src.tar" ||
	fail "git archive failed"
gzip -9n <"$tmp/$src.tar" >"$tmp/$src.tar.gz" || fail "gzip of the source tarball failed"
cp "$tmp/$src.tar.gz" "$tmp/tailat_$version.orig.tar.gz" || fail "cannot copy the orig tarball"
same "$src.tar.gz"
same "tailat_$version.orig.tar.gz"

if [ -z "$source_only" ]; then
	tar -xf "$tmp/$src.tar" -C "$tmp" || fail "cannot unpack the source tarball"
	# set -e does not hold left of ||: each step is chained.
	(
		unset CXXFLAGS LDFLAGS
		cmake -S "$tmp/$src" --preset musl -B "$tmp/build" &&
			cmake --build "$tmp/build" &&
			cmake --install "$tmp/build" --prefix "$tmp/$bin" --strip
	) >"$tmp/build.log" 2>&1 || { cat "$tmp/build.log" >&2; fail "the musl build failed"; }
	doc=$tmp/$bin/share/doc/tailat
	mkdir -p "$doc" || fail "cannot make $doc"
	cp "$tmp/$src/LICENSE" "$doc/" || fail "cannot copy LICENSE"
	cp "$tmp/$src/packaging/static-README.md" "$doc/README.md" || fail "cannot copy the README"
	cp "$musl_notice" "$doc/COPYRIGHT.musl" || fail "cannot copy $musl_notice"
	tar -C "$tmp" --sort=name --format=ustar --owner=0 --group=0 --numeric-owner \
		--mode=u=rwX,go=rX --mtime="@$SOURCE_DATE_EPOCH" -cf "$tmp/$bin.tar" "$bin" ||
		fail "tar of the binary tarball failed"
	gzip -9n <"$tmp/$bin.tar" >"$tmp/$bin.tar.gz" || fail "gzip of the binary tarball failed"
	same "$bin.tar.gz"
fi

# SHA256SUMS: the lines DIR's holds, then those of the run's files it lacks.
(
	cd "$tmp"
	for f in $files; do
		sha256sum "$f" || exit 1
	done
) >"$tmp/run.sums" || fail "sha256sum failed"
if [ -e "$dir/SHA256SUMS" ]; then
	cp "$dir/SHA256SUMS" "$tmp/SHA256SUMS" || fail "cannot copy $dir/SHA256SUMS"
else
	: >"$tmp/SHA256SUMS"
fi
while IFS= read -r line; do
	grep -qxF -e "$line" "$tmp/SHA256SUMS" || printf '%s\n' "$line" >>"$tmp/SHA256SUMS" ||
		fail "cannot write SHA256SUMS"
done <"$tmp/run.sums"

stage=$(mktemp -d "$dir/.tailat-release.XXXXXX") || fail "cannot make a directory in $dir"
new=
for f in $files; do
	[ ! -e "$dir/$f" ] || continue
	cp "$tmp/$f" "$stage/$f" || fail "cannot copy $f into $dir"
	new="$new $f"
done
cp "$tmp/SHA256SUMS" "$stage/SHA256SUMS" || fail "cannot copy SHA256SUMS into $dir"
# Every file is complete and in DIR. With the signals ignored, by the
# commands too, none can stop the run between two files; ln does not
# replace a file, and a command that fails undoes what went before.
# After the last link the release is whole, and the signals stay ignored
# to the end, so that the run reports it.
trap '' HUP INT TERM
for f in $new; do
	ln "$stage/$f" "$dir/$f" || fail "cannot link $f into $dir"
	linked="$linked $f"
done
mv -f "$stage/SHA256SUMS" "$dir/SHA256SUMS" || fail "cannot move SHA256SUMS into $dir"
finished=yes
cat "$tmp/run.sums" || fail "the release is whole in $dir, but its checksums were not written out"
