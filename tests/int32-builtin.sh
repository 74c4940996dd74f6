#!/bin/sh
# SPDX-License-Identifier: ISC
# Usage: int32-builtin.sh LOADABLE
# The bash builtin at the 32-bit boundary at its real size: a TEXT of
# 2147483646 bytes ends at POSITION 2147483647, the largest that fits,
# and 2147483648 is past it. bash holds such a TEXT some four times over
# while it expands it into a builtin's word: this needs about 10 GiB of
# memory and a minute, and is skipped, saying so, where less is free.
set -eu
case $1 in /*) loadable=$1 ;; *) loadable=$PWD/$1 ;; esac
export LC_ALL=C

fail() { printf 'int32_builtin: %s\n' "$*" >&2; exit 1; }
skip() { printf 'int32_builtin: skipped: %s\n' "$*"; exit 77; }
command -v bash >/dev/null || skip "bash is not installed"
# Measured: 10,489,048 kB at most, with bash 5.2.
need=12582912
avail=$(sed -n 's/^MemAvailable:[[:space:]]*\([0-9]*\) kB$/\1/p' /proc/meminfo 2>/dev/null) || :
[ -n "$avail" ] || skip "no MemAvailable in /proc/meminfo to tell whether 12 GiB is free"
[ "$avail" -ge "$need" ] || skip "a 2 GiB TEXT needs 12 GiB of memory in bash, and $((avail / 1024)) MiB is available"

work=$(mktemp -d "${TMPDIR:-/tmp}/tailat-int32.XXXXXX")
trap 'rm -rf "$work"' EXIT
# shellcheck disable=SC2016 # bash's to expand
bash -c "enable -f '$loadable' tailat || exit 99"'
printf -v big "%2147483646s" ""
tailat "$big" 2147483647 >"$1/end"; echo "s=$?" >>"$1/status"
tailat "$big" 2147483648 2>"$1/err"; echo "s=$?" >>"$1/status"' int32 "$work" ||
	fail "bash with the builtin ended with status $?"
printf 's=0\ns=1\n' | cmp -s - "$work/status" || fail "statuses: $(cat "$work/status")"
printf '\n' | cmp -s - "$work/end" || fail "at 2147483647: $(wc -c <"$work/end") bytes, not an empty line"
err=$(cat "$work/err")
case $err in
*": position 2147483648 is out of range (1 to 2147483647)") ;;
*) fail "at 2147483648: $err" ;;
esac
