#!/bin/sh
# SPDX-License-Identifier: ISC
# Usage: docs.sh TAILAT SOURCE_DIR [LOADABLE]
# The manual page is lint-clean; every document that repeats a synopsis,
# the command's as its --help prints it or the builtin's in LOADABLE as
# help -s prints it, repeats it as it is, and each one left behind is
# named; and the README's apt-get line names every package that
# debian/control says building and testing need. Without LOADABLE the
# builtin's synopsis goes unchecked, and the test says so.
set -eu
tailat=$1 src=$2 loadable=${3:-}
case $loadable in /* | "") ;; *) loadable=$PWD/$loadable ;; esac

fail() { printf 'docs: %s\n' "$*" >&2; exit 1; }

if [ -f "$src/debian/control" ]; then
	install=$(grep '^apt-get install ' "$src/README.md") || fail "README.md has no apt-get install line"
	sed -n '/^Build-Depends:/,/^[^ ]/{s/^Build-Depends://;p}' "$src/debian/control" |
		tr ',' '\n' | sed -n 's/^ *\([a-z0-9][a-z0-9.+-]*\).*/\1/p' | grep -v '^debhelper-compat$' |
		while read -r package; do
			case " $install " in
			*" $package "*) ;;
			*) fail "the README's apt-get line lacks $package, a Build-Depends" ;;
			esac
		done
fi

if ! command -v mandoc >/dev/null || ! command -v col >/dev/null; then
	echo "docs: skipped: mandoc or col is not installed"
	exit 77
fi

mandoc -Tlint -W warning "$src/tailat.1" || fail "mandoc -Tlint complains"

help=$("$tailat" --help)
usage=$(sed -n 1p <<EOF
$help
EOF
)
case $usage in
"usage: tailat "*) ;;
*) fail "--help does not begin with a usage line: $usage" ;;
esac
grep -q 'man tailat' <<EOF || fail "--help does not point to the manual"
$help
EOF
# The usage line, then any further synopsis lines indented under it.
lines=$(sed -n '1p;/^       tailat /p' <<EOF
$help
EOF
)
builtin=
if [ -n "$loadable" ]; then
	builtin=$(bash -c "enable -f '$loadable' tailat && help -s tailat") ||
		fail "bash cannot load $loadable and show its synopsis"
	builtin=${builtin#tailat: }
fi

manual=$(mandoc -Tascii "$src/tailat.1" | col -bx)
synopsis=$(sed -n '/^SYNOPSIS/,/^DESCRIPTION/p' <<EOF
$manual
EOF
)
stale=
# holds DOC TEXT [-x]: TEXT is in the document DOC (or the whole of one
# of its lines, with -x); where not, DOC is named at the end. A document
# that this tree lacks (debian/ in a release tarball) is not checked.
holds() {
	case $1 in
	"manual SYNOPSIS") in=$synopsis ;;
	*)
		[ -f "$src/$1" ] || return 0
		in=$(cat "$src/$1")
		;;
	esac
	grep -qF ${3:+"$3"} -- "$2" <<EOF && return
$in
EOF
	stale="$stale
docs: $1 lacks '$2', the synopsis as the code has it"
}
while IFS= read -r line; do
	form=$(sed 's/^usage: //;s/^ *//' <<EOF
$line
EOF
)
	holds README.md "$line" -x
	holds "manual SYNOPSIS" "     $form" -x
done <<EOF
$lines
EOF
# The descriptions that open with the command's first form.
first=${usage#usage: }
for doc in packaging/static-README.md packaging/tailat.spec debian/control; do
	holds "$doc" "$first"
done
if [ -n "$builtin" ]; then
	holds README.md "$builtin"
	holds "manual SYNOPSIS" "     $builtin" -x
	holds HACKING.md "usage: $builtin"
fi
[ -z "$stale" ] || fail "documents left behind:$stale"
[ -n "$builtin" ] || { echo "docs: skipped the builtin's synopsis: no LOADABLE"; exit 77; }
