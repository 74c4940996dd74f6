#!/usr/bin/env bash
# SPDX-License-Identifier: ISC
#
# Usage: bench/run.sh [--quick]
#
# Builds tailat three ways (default, glibc static, musl static) and the
# benchmark's programs into build-bench/, measures the rows below, prints
# their figures, and judges the targets at the end; bench/README.md says
# what each figure means, bench/lib.sh does the work. Instructions and
# sizes do not move with load, and their targets are judged in every run;
# wall time and memory do, and theirs are judged in a full run only.
# --quick takes fewer rounds and shorter loops. The status is 1 when a
# judged target is missed, 2 when the benchmark cannot run. Environment:
# BENCH_ROUNDS (loop rounds after the warm-up: 15, or 3 with --quick),
# BENCH_MEMROUNDS (memory rounds: 51, or 5).
# shellcheck disable=SC2016 # the names of rows hold $ as it stands
set -euo pipefail
cd "$(dirname "$0")/.."
# shellcheck source=bench/lib.sh disable=SC1091
. bench/lib.sh
options "$@"

# The rows. In a command $s is the text, $i the position, $B the build
# directory ($B/default is the default build) and $T the benchmark's
# programs; a command that reads $s from printf has it on a pipe, as a
# script gives it. What a call writes: the tail ($s from byte $i, and a
# newline), the floor's line ($s from its second byte, and a newline),
# none, or x: none, x being assigned the tail. Each dash row is one
# process, measured one call at a time as well as in the loop; the bash
# rows are the loop's alone, and in them tailat is the builtin.
rows <<'EOF'
# name         ;shell;writes;command
default        ;dash ;tail  ;"$B/default/tailat" "$s" "$i"
glibc static   ;dash ;tail  ;"$B/static/tailat" "$s" "$i"
musl static    ;dash ;tail  ;"$B/musl/tailat" "$s" "$i"
floor          ;dash ;floor ;"$T/floor" "$s" "$i"
puts           ;dash ;floor ;"$T/puts" "$s" "$i"
/bin/true      ;dash ;none  ;/bin/true "$s" "$i"
printf | cut   ;dash ;tail  ;printf '%s\n' "$s" | cut -b "$i"-
tail on a pipe ;dash ;tail  ;printf '%s\n' "$s" | tail -c +"$i"
expr substr    ;dash ;tail  ;expr substr "$s" "$i" "${#s}"
loop alone     ;dash ;none  ;:
default        ;bash ;tail  ;"$B/default/tailat" "$s" "$i"
${s:i-1}       ;bash ;tail  ;printf '%s\n' "${s:i-1}"
builtin        ;bash ;tail  ;tailat "$s" "$i"
true           ;bash ;none  ;true "$s" "$i"
loop alone     ;bash ;none  ;:
tailat -v      ;bash ;x     ;tailat -v x "$s" "$i"
x=${s:i-1}     ;bash ;x     ;x=${s:i-1}
printf -v      ;bash ;x     ;printf -v x '%s' "${s:i-1}"
x=$(builtin)   ;bash ;x     ;x=$(tailat "$s" "$i")
x=$(default)   ;bash ;x     ;x=$("$B/default/tailat" "$s" "$i")
EOF

measure

# The targets: KIND LABEL VALUE LIMIT, met when VALUE <= LIMIT; KIND fixed
# is judged in every run, noisy in a full run only. Every reference is a
# program built here or a row of the same bash round, never one of the
# host's programs, which are rows to read.
targets 'instructions and size, judged in every run'
target fixed "hello: default instructions / puts's" "$(x_instr hello default puts)" 1.10
target fixed "hello: glibc static instructions / puts's" "$(x_instr hello 'glibc static' puts)" 0.25
target fixed "hello: musl static instructions / puts's" "$(x_instr hello 'musl static' puts)" 0.03
target fixed "131071 bytes: default per byte / puts's" "$(x_perbyte default puts)" 1.25
target fixed "musl static stripped KiB" "$(stripped_kib 'musl static')" 40

targets 'memory at exit, medians of rounds, judged in a full run'
target noisy "hello: default private KiB - puts's" "$(private_over hello default puts)" 0
target noisy "hello: musl static private KiB" "$(private hello 'musl static')" 16

targets 'the bash loop, medians of paired rounds, judged in a full run'
target noisy "builtin / default, per call" "$(x_bash builtin default)" 0.10
target noisy "builtin / \${s:i-1}" "$(x_bash builtin '${s:i-1}')" 2
target noisy "tailat -v / x=\${s:i-1}" "$(x_bash 'tailat -v' 'x=${s:i-1}')" 1.5
target noisy "tailat -v / printf -v" "$(x_bash 'tailat -v' 'printf -v')" 1.0
target noisy "tailat -v / x=\$(builtin)" "$(x_bash 'tailat -v' 'x=$(builtin)')" 0.03

finish
