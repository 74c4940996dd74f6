#!/bin/sh
# SPDX-License-Identifier: ISC
# Usage: fallback.sh TAILAT SOURCE_DIR [LOADABLE]
# The README's and the manual's way for a script to load the builtin
# where it can and run the command otherwise is one text, and does what
# they say of it. Run by bash with LOADABLE in place of the installed
# path, and again with a path where nothing lies, it loads the builtin
# or quietly does not; either way tail_at leaves the tail in REPLY with
# every trailing newline, and on a POSITION out of range REPLY as it was,
# the message and status 1. A 1 MiB TEXT, over the command's limit on one
# argument, gives the builtin's tail, and the command's "Argument list too
# long", status 126, as the documents say; TEXT at that limit, 32 pages
# less the NUL, is the command's still. Once the builtin is loaded,
# command tailat runs it, and after enable -n tailat the command runs.
# Without LOADABLE the builtin's half is skipped, and the test says so.
# Each script below is bash's to expand, so it is in single quotes.
# shellcheck disable=SC2016
set -eu
tailat=$1 src=$2 loadable=${3:-}
case $tailat in /*) ;; *) tailat=$PWD/$tailat ;; esac
case $loadable in /* | "") ;; *) loadable=$PWD/$loadable ;; esac
installed=/usr/lib/bash/tailat
export LC_ALL=C

fail() { printf 'fallback: %s\n' "$*" >&2; exit 1; }
command -v bash >/dev/null || { echo "fallback: skipped: bash is not installed"; exit 77; }
skipped=
skip() { skipped="${skipped:+$skipped; }$1"; }
work=$(mktemp -d "${TMPDIR:-/tmp}/tailat-fallback.XXXXXX")
trap 'rm -rf "$work"' EXIT
mkdir "$work/bin"
ln -s "$tailat" "$work/bin/tailat"

# The README's code block that loads the builtin at the installed path.
# The idiom's first command: "if enable -f PATH tailat".
line="if enable -f $installed tailat"
awk -v line="$line" '
	/^```/ { if (fence && has) exit; fence = !fence; n = 0; next }
	fence { block[++n] = $0; if (index($0, line) == 1) has = 1 }
	END { if (has) for (i = 1; i <= n; i++) print block[i] }
' "$src/README.md" >"$work/idiom"
[ -s "$work/idiom" ] || fail "README.md has no code block that loads $installed and falls back"
for doc in README.md tailat.1; do
	if ! grep -q 'Argument list too long' "$src/$doc" || ! grep -q 'status 126' "$src/$doc"; then
		fail "$doc does not give the command's message and status over its limit"
	fi
done
if command -v mandoc >/dev/null && command -v col >/dev/null; then
	# The manual's display of it, rendered, its indent taken off.
	mandoc -Tascii "$src/tailat.1" | col -bx >"$work/rendered"
	awk -v line="$line" '
		function indent(s) { match(s, /^ */); return RLENGTH }
		/^ *$/ { if (has) exit; n = 0; next }
		{ block[++n] = $0 }
		!has && index(substr($0, indent($0) + 1), line) == 1 { has = 1; ind = indent($0) }
		END { if (has) for (i = 1; i <= n; i++) if (indent(block[i]) >= ind) print substr(block[i], ind + 1) }
	' "$work/rendered" >"$work/manual"
	cmp -s "$work/idiom" "$work/manual" ||
		fail "the manual's EXAMPLES and the README give two ways to fall back:
--- README.md
$(cat "$work/idiom")
--- tailat.1
$(cat "$work/manual")"
else
	skip "the manual's text: mandoc or col is not installed"
fi

# run LOADS WANT: the idiom, loading LOADS, then the rows, in bash; their
# output and standard error must be WANT. The rows over the limit are
# Linux's: its kernel holds one argument to 32 pages, NUL included.
page=$(getconf PAGESIZE)
limit=
if [ "$(uname -s)" != Linux ]; then
	skip "the rows over the argument limit: $(uname -s) is not Linux"
elif [ "$page" -ne 4096 ]; then
	limit=over
	skip "the command at 131071 bytes: pages of $page bytes"
else
	limit=exact
fi
run() {
	sed "s|$installed|$1|g" "$work/idiom" >"$work/loads.sh"
	(cd "$work" && PATH="$work/bin:$PATH" bash -c '
		# A sanitizer runtime that bash has preloaded is at odds with
		# the one the sanitized command holds.
		unset LD_PRELOAD
		. ./loads.sh 2>loaded
		printf "tailat is a %s; enable -f said [%s]\n" "$(type -t tailat)" "$(cat loaded)"
		# ends ERR SUFFIX: the message, less what bash puts before it.
		ends() { case $(cat "$1") in *"$2") echo "$2" ;; *) echo "[$(cat "$1")]" ;; esac; }
		s=$(printf "one\ntwo\n\n."); s=${s%.}
		tail_at "$s" 5; printf "status %s [%s]\n" "$?" "$REPLY"
		tail_at "$s" 10; printf "status %s [%s]\n" "$?" "$REPLY"
		REPLY=kept
		tail_at "$s" 11 2>err; printf "status %s [%s] " "$?" "$REPLY"
		ends err "tailat: position 11 is out of range (1 to 10)"
		[ -n "$2" ] || exit 0
		# 1 MiB, or 32 pages where that is more.
		n=$((1048576 > 32 * $1 ? 1048576 : 32 * $1))
		big=$(head -c $((n - 2)) /dev/zero | tr "\0" x)yz
		REPLY=kept
		tail_at "$big" $((n - 1)) 2>err; printf "1 MiB: status %s [%s] " "$?" "$REPLY"
		ends err ": Argument list too long"
		if [ "$2" = exact ]; then
			at=$(head -c 131070 /dev/zero | tr "\0" x)z
			tail_at "$at" 131071; printf "131071 bytes: status %s [%s]\n" "$?" "$REPLY"
		fi
		if [ "$(type -t tailat)" = builtin ]; then
			command tailat "$big" $((n - 1)); printf "command tailat: status %s\n" "$?"
			enable -n tailat
			REPLY=kept
			tail_at "$big" $((n - 1)) 2>err; printf "enable -n: status %s [%s] " "$?" "$REPLY"
			ends err ": Argument list too long"
		fi
	' fallback "$page" "$limit") >"$work/got" 2>&1 || :
	printf '%s\n' "$2" >"$work/want"
	cmp -s "$work/got" "$work/want" || fail "loading $1:
--- want
$2
--- got
$(cat "$work/got")"
	echo "fallback: loading $1: as the documents say"
}

rows='status 0 [two

]
status 0 []
status 1 [kept] tailat: position 11 is out of range (1 to 10)'
at=
[ "$limit" != exact ] || at='
131071 bytes: status 0 [z]'
over=
[ -z "$limit" ] || over="
1 MiB: status 126 [kept] : Argument list too long$at"
run "$work/none/tailat" "tailat is a file; enable -f said []
$rows$over"

if [ -n "$loadable" ]; then
	[ -z "$limit" ] || over="
1 MiB: status 0 [yz] []$at
yz
command tailat: status 0
enable -n: status 126 [kept] : Argument list too long"
	run "$loadable" "tailat is a builtin; enable -f said []
$rows$over"
else
	skip "the builtin's half: no LOADABLE"
fi

if [ -n "$skipped" ]; then
	echo "fallback: skipped $skipped"
	exit 77
fi
