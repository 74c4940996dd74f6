#!/bin/sh
# SPDX-License-Identifier: ISC
# Usage: configure.sh SOURCE CMAKE CXX
# What configure decides about the bash builtin, against copies of this
# machine's bash headers for loadables (pkg-config bash) made to say
# other versions, or missing a part: TAILAT_BASH_BUILTIN AUTO (the
# default) builds it for a bash of 5.0 to 5.3 and skips it, saying so,
# for any other, for none, without loadables.h, and in a static or cross
# build; ON stops with an error wherever AUTO skips for want of a bash;
# OFF never builds it. A build installs it as lib/bash/tailat under the
# prefix, or DESTDIR and the prefix. Each configure is CXX's, in a tree
# of its own, with the system's bash hidden from pkg-config and CMake.
set -eu
src=$1 cmake=$2 cxx=$3

fail() { printf 'configure: %s\n' "$*" >&2; exit 1; }
skip() { printf 'configure: skipped: %s\n' "$*"; exit 77; }
command -v "$cmake" >/dev/null || skip "no $cmake"
command -v pkg-config >/dev/null || skip "pkg-config is not installed"
pc=$(pkg-config --variable=pcfiledir bash 2>/dev/null)/bash.pc ||
	skip "no bash.pc: install bash's headers for loadables (Debian: bash-builtins)"
headers=$(pkg-config --variable=headersdir bash)
loadables=$(pkg-config --variable=loadablesdir bash)
[ -f "$headers/version.h" ] || skip "no $headers/version.h"
[ -f "$loadables/loadables.h" ] || skip "no $loadables/loadables.h"
real=$(sed -n 's/^#define DISTVERSION "\(.*\)"$/\1/p' "$headers/version.h")
[ -n "$real" ] || fail "no DISTVERSION in $headers/version.h"

work=$(mktemp -d "${TMPDIR:-/tmp}/tailat-configure.XXXXXX")
trap 'rm -rf "$work"' EXIT

# fake NAME VERSION: a bash tree at $work/NAME, its prefix in its bash.pc,
# its headers saying VERSION in both places configure may read it.
fake() {
	mkdir -p "$work/$1/include" "$work/$1/lib/bash" "$work/$1/lib/pkgconfig"
	cp -R "$headers" "$work/$1/include/bash"
	cp "$loadables/loadables.h" "$work/$1/lib/bash/"
	# shellcheck disable=SC2016 # pkg-config's variables, for it to expand
	sed -e "s|^prefix=.*|prefix=$work/$1|" -e "s/^Version: .*/Version: $2-release/" \
		-e 's|^loadablesdir=.*|loadablesdir=${libdir}/bash|' \
		-e 's|^headersdir=.*|headersdir=${includedir}/bash|' \
		"$pc" >"$work/$1/lib/pkgconfig/bash.pc"
	level=$(printf '%s\n' "$2" | tr -d .)
	sed -i -e "s/^#define DISTVERSION .*/#define DISTVERSION \"$2\"/" \
		-e "s/^#define DEFAULT_COMPAT_LEVEL .*/#define DEFAULT_COMPAT_LEVEL $level/" \
		"$work/$1/include/bash/version.h"
}
# conf NAME BASH [OPTION...]: configures $work/b-NAME against the bash
# tree $work/BASH (none: no bash at all) in the background, its output in
# $work/b-NAME.out, its status in $work/b-NAME.rc.
conf() {
	name=$1 bash=$2
	shift 2
	(
		set +e
		env -u PKG_CONFIG_PATH -u CMAKE_PREFIX_PATH PKG_CONFIG_LIBDIR="$work/$bash/lib/pkgconfig" \
			"$cmake" -S "$src" -B "$work/b-$name" -DCMAKE_CXX_COMPILER="$cxx" \
			-DCMAKE_IGNORE_PATH="/usr/lib/bash;/usr/local/lib/bash;/usr/include/bash;/usr/local/include/bash;$loadables;$headers" \
			"$@" >"$work/b-$name.out" 2>&1
		echo $? >"$work/b-$name.rc"
		# Its lines joined, as CMake wraps an error's.
		tr -s ' \n' '  ' <"$work/b-$name.out" >"$work/b-$name.said"
	) &
}

fake real "$real"
for v in 5.0 5.3 4.4 5.4; do
	fake "v$v" "$v"
done
fake noloadables "$real"
rm "$work/noloadables/lib/bash/loadables.h"

conf real real
conf on real -DTAILAT_BASH_BUILTIN=ON
conf off real -DTAILAT_BASH_BUILTIN=OFF
conf static real -DTAILAT_STATIC=ON
conf cross real -DCMAKE_SYSTEM_NAME=Linux
for v in 5.0 5.3 4.4 5.4; do
	conf "auto-$v" "v$v"
	conf "on-$v" "v$v" -DTAILAT_BASH_BUILTIN=ON
done
conf none none
conf on-none none -DTAILAT_BASH_BUILTIN=ON
conf noloadables noloadables
conf on-noloadables noloadables -DTAILAT_BASH_BUILTIN=ON
wait

said() { cat "$work/b-$1.said"; }
# builds NAME: the configured tree has the builtin's target.
builds() { grep -qs '/tailat_builtin[.]dir$' "$work/b-$1/CMakeFiles/TargetDirectories.txt"; }
# builtin NAME VERSION: NAME configured, building the builtin for VERSION.
builtin() {
	[ "$(cat "$work/b-$1.rc")" = 0 ] || fail "$1: configure failed: $(said "$1")"
	grep -Eq "bash builtin: building [^ ]+ for bash $2([^0-9.]|\$)" "$work/b-$1.out" ||
		fail "$1: no word of building the builtin for bash $2: $(said "$1")"
	builds "$1" || fail "$1: no target for the builtin"
}
# skipped NAME [ERE]: NAME configured, saying the builtin is skipped
# (and why, matching ERE), with no target for it.
skipped() {
	[ "$(cat "$work/b-$1.rc")" = 0 ] || fail "$1: configure failed: $(said "$1")"
	grep -Eq "bash builtin: skipped, ${2:-}" "$work/b-$1.out" ||
		fail "$1: no word of the builtin skipped${2:+ ($2)}: $(said "$1")"
	! builds "$1" || fail "$1: the builtin's target is there"
}
# refused NAME [ERE]: NAME did not configure, saying why (ERE).
refused() {
	[ "$(cat "$work/b-$1.rc")" != 0 ] || fail "$1: configured"
	[ -z "${2:-}" ] || grep -Eq "$2" "$work/b-$1.said" || fail "$1: not '$2': $(said "$1")"
}

builtin real "$real"
builtin on "$real"
skipped off
skipped static
skipped cross
for v in 5.0 5.3; do
	builtin "auto-$v" "$v"
	builtin "on-$v" "$v"
done
# The version as configure names it: bash.pc's 5.4-release, or 5.4.
for v in 4.4 5.4; do
	range="bash $(printf '%s\n' "$v" | sed 's/[.]/[.]/')(-release)? is not one of 5[.]0 to 5[.]3"
	skipped "auto-$v" "$range"
	refused "on-$v" "$range"
done
skipped none
refused on-none
skipped noloadables
refused on-noloadables

# A build with the skip still builds the tool.
"$cmake" --build "$work/b-auto-5.4" >"$work/build.out" 2>&1 || fail "build with bash 5.4: $(cat "$work/build.out")"
[ -x "$work/b-auto-5.4/tailat" ] || fail "no tailat built with bash 5.4"
[ ! -e "$work/b-auto-5.4/bash/tailat" ] || fail "a builtin built for bash 5.4"

# Built and installed where bash looks for loadables, under the prefix:
# lib/bash/tailat, as DESTDIR and the prefix have it.
"$cmake" --build "$work/b-real" >"$work/build.out" 2>&1 || fail "build: $(cat "$work/build.out")"
DESTDIR=$work/dest "$cmake" --install "$work/b-real" --prefix /usr >"$work/install.out" 2>&1 ||
	fail "install to DESTDIR: $(cat "$work/install.out")"
"$cmake" --install "$work/b-real" --prefix "$work/prefix" >"$work/install.out" 2>&1 ||
	fail "install to a prefix: $(cat "$work/install.out")"
for file in "$work/dest/usr/lib/bash/tailat" "$work/prefix/lib/bash/tailat" \
	"$work/dest/usr/bin/tailat" "$work/prefix/bin/tailat"; do
	[ -f "$file" ] || fail "not installed: ${file#"$work"/}; installed: $(cd "$work" && find dest prefix -type f)"
done
# The builtin installed loads, into a bash of the version it was built for.
if command -v bash >/dev/null &&
	[ "$(bash -c 'echo "${BASH_VERSINFO[0]}.${BASH_VERSINFO[1]}"')" = "$real" ]; then
	got=$(bash -c "enable -f '$work/prefix/lib/bash/tailat' tailat && tailat hello 2" 2>&1) || :
	[ "$got" = ello ] || fail "the installed builtin: $got"
fi
