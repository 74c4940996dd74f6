#!/usr/bin/env bash
# SPDX-License-Identifier: ISC
#
# Usage: bench/run.sh [--quick]
#
# Builds tailat three ways (default, glibc static, musl static) and the
# benchmark's programs into build-bench/, measures the rows below, prints
# their figures, and judges the targets at the end; bench/README.md says
# what each figure means, bench/lib.sh does the work. Instructions, sizes
# and memory (ASLR off) do not move with load, and their targets are
# judged in every run; wall time does, and its targets are judged in a
# full run only. --quick takes fewer rounds and shorter loops. The status
# is 1 when a judged target is missed, 2 when the benchmark cannot run.
# Environment: BENCH_ROUNDS (rounds after the warm-up: 15, or 3 with
# --quick).
# shellcheck disable=SC2016 # the names of rows hold $ as it stands
set -euo pipefail
cd "$(dirname "$0")/.."
# shellcheck source=bench/lib.sh disable=SC1091
. bench/lib.sh
options "$@"

# The rows. In a command $s is the text, $i the position, $builds the
# directory of the three builds ($builds/default is the default build) and
# $tools that of the benchmark's programs; a command that reads $s from
# printf has it on a pipe, as a script gives it. What a call writes: the
# tail ($s from byte $i, and a newline), the floor's line ($s from its
# second byte, and a newline), none, or REPLY: none, REPLY being assigned
# the tail. Each dash row is one process, measured one call at a time as
# well as in the loop; the bash rows are the loop's alone, and in them
# tailat is the builtin and f is bash's own way to a byte offset in a
# UTF-8 locale:
bash_functions='f() { local LC_ALL=C; REPLY=${1:$2-1}; }'
rows <<'EOF'
# name           ;shell;writes;command
default          ;dash ;tail  ;"$builds/default/tailat" "$s" "$i"
glibc static     ;dash ;tail  ;"$builds/static/tailat" "$s" "$i"
musl static      ;dash ;tail  ;"$builds/musl/tailat" "$s" "$i"
floor            ;dash ;floor ;"$tools/floor" "$s" "$i"
puts             ;dash ;floor ;"$tools/puts" "$s" "$i"
/bin/true        ;dash ;none  ;/bin/true "$s" "$i"
printf | cut     ;dash ;tail  ;printf '%s\n' "$s" | cut -b "$i"-
tail on a pipe   ;dash ;tail  ;printf '%s\n' "$s" | tail -c +"$i"
expr substr      ;dash ;tail  ;expr substr "$s" "$i" "${#s}"
loop alone       ;dash ;none  ;:
default          ;bash ;tail  ;"$builds/default/tailat" "$s" "$i"
${s:i-1}         ;bash ;tail  ;printf '%s\n' "${s:i-1}"
builtin          ;bash ;tail  ;tailat "$s" "$i"
true             ;bash ;none  ;true "$s" "$i"
loop alone       ;bash ;none  ;:
tailat -v        ;bash ;REPLY ;tailat -v REPLY "$s" "$i"
local LC_ALL=C   ;bash ;REPLY ;f "$s" "$i"
REPLY=${s:i-1}   ;bash ;REPLY ;REPLY=${s:i-1}
printf -v        ;bash ;REPLY ;printf -v REPLY '%s' "${s:i-1}"
REPLY=$(builtin) ;bash ;REPLY ;REPLY=$(tailat "$s" "$i")
REPLY=$(default) ;bash ;REPLY ;REPLY=$("$builds/default/tailat" "$s" "$i")
EOF

measure

# The targets: KIND LABEL VALUE LIMIT, met when VALUE <= LIMIT; KIND fixed
# is judged in every run, noisy in a full run only, shown never. Every
# reference is a program built here or a row of the same bash round that
# runs in bash's own process, never one of the host's programs, which are
# rows to read, nor a fork, whose cost is the machine's.
targets 'instructions, size and memory, judged in every run'
target fixed "hello: default instructions / puts's" "$(instr_ratio hello default puts)" 1.10
target fixed "hello: glibc static instructions / puts's" "$(instr_ratio hello 'glibc static' puts)" 0.25
target fixed "hello: musl static instructions / puts's" "$(instr_ratio hello 'musl static' puts)" 0.03
target fixed "131071 bytes, i=2: default per byte / puts's" "$(per_byte_ratio big default puts)" 1.25
target fixed "131071 bytes, i=131071: default per byte / puts's" "$(per_byte_ratio last default puts)" 1.5
target fixed "musl static stripped KiB" "$(stripped_kib 'musl static')" 40
target fixed "hello: default private KiB - puts's" "$(private_over hello default puts)" 0
target fixed "hello: musl static private KiB" "$(private hello 'musl static')" 16
target fixed "builtin / \${s:i-1}, instructions beyond true's" \
	"$(instr_over builtin '${s:i-1}' true)" 0.25

targets 'the bash loop, medians of paired rounds, judged in a full run'
target noisy "builtin / true, per call" "$(bash_ratio builtin true)" 1.5
target noisy "builtin / \${s:i-1}" "$(bash_ratio builtin '${s:i-1}')" 2
target noisy "tailat -v / REPLY=\${s:i-1}" "$(bash_ratio 'tailat -v' 'REPLY=${s:i-1}')" 1.5
target noisy "tailat -v / printf -v" "$(bash_ratio 'tailat -v' 'printf -v')" 1.0

# The figure the README's comparison quotes: a row to read, as what it
# compares with sets the locale, which is bash's business, not tailat's.
targets 'to a function that sets LC_ALL=C, shown and not judged'
target shown "tailat -v / local LC_ALL=C" "$(bash_ratio 'tailat -v' 'local LC_ALL=C')"

targets 'to a fork, shown and not judged: the faster the machine forks, the higher'
target shown "builtin / default, per call" "$(bash_ratio builtin default)"
target shown "tailat -v / REPLY=\$(builtin)" "$(bash_ratio 'tailat -v' 'REPLY=$(builtin)')"

finish
