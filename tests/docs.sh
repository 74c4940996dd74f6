#!/bin/sh
# Usage: docs.sh TAILAT SOURCE_DIR
# The manual page is lint-clean, and the usage line that the tool prints
# is the one the README and the manual page's SYNOPSIS give.
set -eu
tailat=$1 src=$2

fail() { printf 'docs: %s\n' "$*" >&2; exit 1; }

mandoc -Tlint -W warning "$src/tailat.1" || fail "mandoc -Tlint complains"

usage=$("$tailat" --help | sed -n 1p)
case $usage in
"usage: tailat "*) ;;
*) fail "--help does not begin with a usage line: $usage" ;;
esac
grep -qxF "$usage" "$src/README.md" || fail "README.md lacks '$usage'"

synopsis=$(mandoc -Tascii "$src/tailat.1" | col -b | sed -n '/^SYNOPSIS/,/^DESCRIPTION/p')
printf '%s\n' "$synopsis" | grep -qx " *${usage#usage: }" ||
	fail "manual SYNOPSIS lacks '${usage#usage: }'"
for option in --help --version; do
	printf '%s\n' "$synopsis" | grep -q -- "$option" || fail "manual SYNOPSIS lacks $option"
	grep -q -- "$option" "$src/README.md" || fail "README.md lacks $option"
done
