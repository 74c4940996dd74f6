#!/usr/bin/env bash
# SPDX-License-Identifier: ISC
#
# Usage: bench/run.sh [--quick]
#
# Builds tailat three ways (default, glibc static, musl static) and the
# benchmark's programs, puts each of those ways, into build-bench/,
# measures the rows below, prints their figures, and judges the targets
# at the end; bench/README.md says what each figure means, bench/lib.sh
# does the work. Instructions and sizes do not move with load, and their
# targets are judged in every run; wall time does, and its targets are
# judged in a full run only. --quick takes fewer rounds and shorter loops.
# The status is 1 when a judged target is missed, 2 when the benchmark
# cannot run. Environment: BENCH_ROUNDS (rounds after the warm-up: 15, or
# 3 with --quick); BENCH_RUN, the file the README's paragraph of figures
# links to (bench/record.sh sets it).
# shellcheck disable=SC2016 # the names of rows hold $ as it stands
set -euo pipefail
cd "$(dirname "$0")/.."
# shellcheck source=bench/lib.sh disable=SC1091
. bench/lib.sh
options "$@"

# The rows. In a command $s is the text, $i the position and $builds the
# directory of the builds: $builds/default is the default build, and
# $builds/tools-KIND/bench holds the floor and the puts built as KIND is;
# a command that reads $s from printf has it on a pipe, as a script gives
# it. What a call writes: the tail ($s from byte $i, and a newline), the
# floor's line ($s from its second byte, and a newline), none, or REPLY:
# none, REPLY being assigned the tail. Each dash row is one process,
# measured one call at a time as well as in the loop; the bash rows are
# the loop's alone, and in them tailat is the builtin and f is bash's own
# way to a byte offset in a UTF-8 locale. bash/C is bash with LC_ALL=C
# set before the loop, where bash counts bytes:
bash_functions='f() { local LC_ALL=C; REPLY=${1:$2-1}; }'
rows <<'EOF'
# name           ;shell ;writes;command
default          ;dash  ;tail  ;"$builds/default/tailat" "$s" "$i"
glibc static     ;dash  ;tail  ;"$builds/static/tailat" "$s" "$i"
musl static      ;dash  ;tail  ;"$builds/musl/tailat" "$s" "$i"
puts             ;dash  ;floor ;"$builds/tools-default/bench/puts" "$s" "$i"
puts static      ;dash  ;floor ;"$builds/tools-static/bench/puts" "$s" "$i"
puts musl        ;dash  ;floor ;"$builds/tools-musl/bench/puts" "$s" "$i"
floor            ;dash  ;floor ;"$builds/tools-default/bench/floor" "$s" "$i"
/bin/true        ;dash  ;none  ;/bin/true "$s" "$i"
printf | cut     ;dash  ;tail  ;printf '%s\n' "$s" | cut -b "$i"-
tail on a pipe   ;dash  ;tail  ;printf '%s\n' "$s" | tail -c +"$i"
expr substr      ;dash  ;tail  ;expr substr "$s" "$i" "${#s}"
loop alone       ;dash  ;none  ;:
default          ;bash  ;tail  ;"$builds/default/tailat" "$s" "$i"
${s:i-1}         ;bash  ;tail  ;printf '%s\n' "${s:i-1}"
builtin          ;bash  ;tail  ;tailat "$s" "$i"
true             ;bash  ;none  ;true "$s" "$i"
loop alone       ;bash  ;none  ;:
tailat -v        ;bash  ;REPLY ;tailat -v REPLY "$s" "$i"
local LC_ALL=C   ;bash  ;REPLY ;f "$s" "$i"
REPLY=${s:i-1}   ;bash  ;REPLY ;REPLY=${s:i-1}
printf -v        ;bash  ;REPLY ;printf -v REPLY '%s' "${s:i-1}"
REPLY=$(builtin) ;bash  ;REPLY ;REPLY=$(tailat "$s" "$i")
REPLY=${s:i-1}, C;bash/C;REPLY ;REPLY=${s:i-1}
loop alone, C    ;bash/C;none  ;:
EOF

# The zsh rows, each under zsh's default options and under setopt
# nomultibyte, in zsh's own process, where tailat is the module: a module
# row is set beside the print row that writes what it writes.
zsh_rows <<'EOF'
# name           ;writes;command
print            ;tail  ;print -r -- ${s[i,-1]}
module           ;tail  ;tailat "$s" "$i"
print -v         ;REPLY ;print -v REPLY -r -- ${s[i,-1]}
module -v        ;REPLY ;tailat -v REPLY "$s" "$i"
loop alone       ;none  ;:
EOF

measure

# The targets: KIND LABEL VALUE LIMIT, met when VALUE <= LIMIT; KIND fixed
# is judged in every run, noisy in a full run only. Each sets tailat
# beside a reference built the same way on the same C library, or beside
# bash's own work in the same loop, net of the loop alone: what sets two
# C libraries or a fork side by side is in the tables, and judges nothing.
targets 'instructions and size, judged in every run'
target fixed "hello: default / puts" "$(instr_ratio hello default puts)" 1.10
target fixed "hello: glibc static / puts static" "$(instr_ratio hello 'glibc static' 'puts static')" 1.10
target fixed "hello: musl static / puts musl" "$(instr_ratio hello 'musl static' 'puts musl')" 1.5
target fixed "131071 bytes, i=2: default per byte / puts's" "$(per_byte_ratio big default puts)" 1.25
target fixed "131071 bytes, i=131071: default per byte / puts's" "$(per_byte_ratio last default puts)" 1.5
target fixed "stripped: musl static / puts musl" "$(stripped_ratio 'musl static' 'puts musl')" 2.5
# In each bash measured, the builtin's instructions beside bash's own
# work for the same words, and its own, which bash's do not hide: its
# code and the C library calls it makes, a call and per byte of TEXT.
for n in "${!bash_cmds[@]}"; do
	on=${bash_names[$n]}
	target fixed "$on: builtin / true, net, the grid's highest" "$(grid_high builtin true "$n")" 1.10
	target fixed "$on: tailat -v / true, net, the grid's highest" "$(grid_high 'tailat -v' true "$n")" 1.5
	for row in builtin 'tailat -v'; do
		target fixed "$on: $row, own a call at 72 bytes" "$(own_high call "$row" "$n")" 400
		target fixed "$on: $row, own per byte / puts's" "$(own_high byte "$row" "$n")" 1.5
		target shown "$on: $row, bash's share a call at 72 bytes" "$(bash_high call "$row" "$n")"
		target shown "$on: $row, bash's share per byte" "$(bash_high byte "$row" "$n")"
	done
done

# In zsh, under each setting, the module beside zsh's own print of the
# same tail, and its own instructions, as the builtin's in bash; zsh
# hands it TEXT's length, so that it makes no pass over TEXT at all.
for x in "${!zsh_settings[@]}"; do
	on=${zsh_labels[$x]}
	target fixed "$on: module / print, net, the grid's highest" "$(zgrid_high "$x" module print)" 1.0
	target fixed "$on: module -v / print -v, net, the grid's highest" "$(zgrid_high "$x" 'module -v' 'print -v')" 1.0
	for row in module 'module -v'; do
		target fixed "$on: $row, own a call at 72 bytes" "$(zown_high call "$x" "$row")" 400
		target fixed "$on: $row, own per byte / puts's" "$(zown_high byte "$x" "$row")" 0.5
		target shown "$on: $row, zsh's share a call at 72 bytes" "$(zzsh_high call "$x" "$row")"
		target shown "$on: $row, zsh's share per byte" "$(zzsh_high byte "$x" "$row")"
	done
done

targets 'time in the bash loop, net of the loop alone, medians of paired rounds, judged in a full run'
target noisy "builtin / true" "$(bash_ratio builtin true)" 3
target noisy "builtin / \${s:i-1}" "$(bash_ratio builtin '${s:i-1}')" 1.5
target noisy "tailat -v / printf -v" "$(bash_ratio 'tailat -v' 'printf -v')" 1.25

targets 'time in the zsh loop, net of the loop alone, medians of paired rounds, judged in a full run'
for x in "${!zsh_settings[@]}"; do
	target noisy "${zsh_labels[$x]}: module / print" "$(zsh_time "$x" module print)" 1.0
	target noisy "${zsh_labels[$x]}: module -v / print -v" "$(zsh_time "$x" 'module -v' 'print -v')" 1.0
done

finish
