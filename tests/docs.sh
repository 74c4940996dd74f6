#!/bin/sh
# SPDX-License-Identifier: ISC
# Usage: docs.sh TAILAT SOURCE_DIR
# The manual page is lint-clean, the synopsis that --help prints is the
# one the README and the manual page give, and the README's apt-get line
# names every package that debian/control says building and testing need.
set -eu
tailat=$1 src=$2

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
usage=$(printf '%s\n' "$help" | sed -n 1p)
case $usage in
"usage: tailat "*) ;;
*) fail "--help does not begin with a usage line: $usage" ;;
esac
synopsis=$(mandoc -Tascii "$src/tailat.1" | col -bx | sed -n '/^SYNOPSIS/,/^DESCRIPTION/p')
# The usage line, then any further synopsis lines indented under it.
printf '%s\n' "$help" | sed -n '1p;/^       tailat /p' | while IFS= read -r line; do
	grep -qxF "$line" "$src/README.md" || fail "README.md lacks '$line'"
	form=$(printf '%s\n' "$line" | sed 's/^usage: //;s/^ *//')
	grep -qxF "     $form" <<EOF || fail "manual SYNOPSIS lacks '$form'"
$synopsis
EOF
done
grep -q 'man tailat' <<EOF || fail "--help does not point to the manual"
$help
EOF
