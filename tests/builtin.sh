#!/bin/sh
# SPDX-License-Identifier: ISC
# Usage: builtin.sh LOADABLE
# The bash builtin leaves the shell as it found it: its line comes in
# order with the shell's own output, a failed write is reported and the
# next command writes normally, no signal disposition changes, and 20,000
# calls in one shell do not make it grow.
# Each script below is bash's to expand, so it is in single quotes.
# shellcheck disable=SC2016
set -eu
loadable=$1
case $loadable in /*) ;; *) loadable=$PWD/$loadable ;; esac

fail() { printf 'builtin: %s\n' "$*" >&2; exit 1; }
command -v bash >/dev/null || { echo "builtin: skipped: bash is not installed"; exit 77; }
# in_bash SCRIPT [ARG...]: SCRIPT run by bash with the builtin loaded,
# as line 2 on.
in_bash() {
	script=$1
	shift
	bash -c "enable -f '$loadable' tailat || exit 99
$script" tailat "$@"
}

got=$(in_bash 'echo a; tailat xbx 2; echo c; tailat hello 9 2>/dev/null; echo "s=$?"; tailat yd 2' | od -An -c)
want=$(printf 'a\nbx\nc\ns=1\nd\n' | od -An -c)
[ "$got" = "$want" ] || fail "out of order with echo: $got"

# What failed to reach /dev/full must not reach the next command's stdout.
got=$(in_bash 'tailat lost 1 >/dev/full; echo "s=$?"; tailat kept 1; echo "s=$?"' 2>&1)
want="tailat: line 2: tailat: write error: No space left on device
s=1
kept
s=0"
[ "$got" = "$want" ] || fail "after a failed write: $got"

got=$(in_bash 'help tailat')
want="tailat: tailat TEXT POSITION
    Write TEXT from its byte POSITION (1 is the first byte) to its end."
[ "$got" = "$want" ] || fail "help tailat: $got"

# The shell's dispositions (what it ignores and catches; the mask it
# blocks changes while it forks) and its heap, after 1,000 calls and after
# 20,000 more: a byte lost per call would show as 20 KB.
got=$(in_bash '
sig() { grep -E "^(SigIgn|SigCgt)" /proc/$$/status; }
data() { sed -n "s/^VmData:[[:space:]]*\([0-9]*\) kB/\1/p" /proc/$$/status; }
[ -r /proc/$$/status ] || { echo noproc; exit; }
before=$(sig)
s=abcdefghijklmnopqrstuvwxyz0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789
for ((k = 0; k < 1000; k++)); do tailat "$s" $((k % 72 + 1)); tailat "$s" 99 2>/dev/null; done >/dev/null
first=$(data)
for ((k = 0; k < 20000; k++)); do tailat "$s" $((k % 72 + 1)); tailat "$s" x 2>/dev/null; done >/dev/null
last=$(data)
[ "$before" = "$(sig)" ] || echo "dispositions changed: $before / $(sig)"
echo "$first $last"')
case $got in
noproc) echo "builtin: growth and dispositions not checked: no /proc"; exit 77 ;;
*[!0-9\ ]*) fail "$got" ;;
esac
first=${got% *} last=${got#* }
[ "$last" -le $((first + 16)) ] || fail "the shell grew from $first kB to $last kB over 20,000 calls"
echo "builtin: VmData $first kB after 1,000 calls, $last kB after 20,000 more"
