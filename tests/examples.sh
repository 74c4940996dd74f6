#!/bin/sh
# SPDX-License-Identifier: ISC
# Usage: examples.sh TAILAT SOURCE_DIR [LOADABLE]
# Every "$ ..." example in README.md, and in the manual page as it reads
# when rendered to plain ASCII, prints what the document shows below it:
# standard output and standard error together, byte for byte. tailat is
# TAILAT, and the builtin's installed path stands for LOADABLE; without
# one, the examples that load it are skipped. Those that load the zsh
# module find it in the directory of TAILAT_ZSH_MODULE, its tailat.so,
# or without that variable are skipped.
set -eu
tailat=$1 src=$2 loadable=${3:-}
case $tailat in /*) ;; *) tailat=$PWD/$tailat ;; esac
case $loadable in /* | "") ;; *) loadable=$PWD/$loadable ;; esac
[ -x "$tailat" ] || { echo "examples: no executable $tailat" >&2; exit 1; }
installed=/usr/lib/bash/tailat

work=$(mktemp -d "${TMPDIR:-/tmp}/tailat-examples.XXXXXX")
trap 'rm -rf "$work"' EXIT
mkdir "$work/bin"
ln -s "$tailat" "$work/bin/tailat"

# extract DOC MODE < TEXT: writes N.cmd, N.want and N.doc for each example.
# In a README code block an example runs to the next "$ " line or the end
# of the block; in a rendered manual, to the first line indented less than
# its "$", or empty.
extract() {
	awk -v dir="$work" -v doc="$1" -v mode="$2" -v k="$(cat "$work/count" 2>/dev/null || echo 0)" '
	function start(line) {
		k++; found = 1
		want = dir "/" k ".want"
		print substr(line, 3) > (dir "/" k ".cmd"); close(dir "/" k ".cmd")
		print doc > (dir "/" k ".doc"); close(dir "/" k ".doc")
		printf "" > want
		ex = 1
	}
	mode == "md" && /^```/ { fence = !fence; ex = 0; next }
	mode == "md" && fence && /^\$ / { start($0); next }
	mode == "md" && fence && ex { print > want; next }
	mode == "man" && /^ *\$ / {
		match($0, /^ */); ind = RLENGTH; start(substr($0, ind + 1)); next
	}
	mode == "man" && ex && substr($0, 1, ind) ~ /^ *$/ && substr($0, ind + 1, 1) ~ /[^ $]/ {
		print substr($0, ind + 1) > want; next
	}
	{ ex = 0 }
	END {
		print k > (dir "/count")
		if (!found) { print "examples: none found in " doc > "/dev/stderr"; exit 1 }
	}'
}

extract README.md md <"$src/README.md"
skipped=
if command -v mandoc >/dev/null && command -v col >/dev/null; then
	mandoc -Tascii "$src/tailat.1" | col -bx | extract tailat.1 man
else
	skipped="the manual's examples: mandoc or col is not installed"
fi

status=0
unloaded='' unzsh=''
k=1
while [ -f "$work/$k.cmd" ]; do
	cmd=$(cat "$work/$k.cmd")
	case $cmd in
	*"zmodload tailat"*)
		if [ -z "${TAILAT_ZSH_MODULE:-}" ]; then
			unzsh=yes
			k=$((k + 1))
			continue
		fi
		cmd=$(printf '%s\n' "$cmd" | sed "s|zmodload tailat|module_path=('${TAILAT_ZSH_MODULE%/*}' \$module_path); &|g")
		;;
	*"$installed"*)
		if [ -z "$loadable" ]; then
			unloaded=yes
			k=$((k + 1))
			continue
		fi
		cmd=$(printf '%s\n' "$cmd" | sed "s|$installed|$loadable|g")
		;;
	esac
	(cd "$work" && PATH="$work/bin:$PATH" sh -c "$cmd") >"$work/$k.got" 2>&1 || :
	if ! cmp -s "$work/$k.got" "$work/$k.want"; then
		printf 'examples: %s: $ %s\n--- shown\n%s\n--- printed\n%s\n' "$(cat "$work/$k.doc")" \
			"$cmd" "$(cat "$work/$k.want")" "$(cat "$work/$k.got")" >&2
		status=1
	fi
	k=$((k + 1))
done
[ "$status" -eq 0 ] || exit "$status"
[ -z "$unloaded" ] || skipped="${skipped:+$skipped; }the builtin's: no LOADABLE"
[ -z "$unzsh" ] || skipped="${skipped:+$skipped; }the zsh module's: no TAILAT_ZSH_MODULE"
if [ -n "$skipped" ]; then
	echo "examples: skipped $skipped"
	exit 77
fi
