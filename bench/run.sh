#!/usr/bin/env bash
# SPDX-License-Identifier: ISC
#
# Usage: bench/run.sh [--quick]
#
# Builds tailat three ways (default, glibc static, musl static) and the
# benchmark's helpers into build-bench/, then measures every row of the
# table below (see bench/README.md):
#
#   one call     instructions (callgrind) on `hello` and on a 131071-byte
#                text, and memory at exit (exit-stat), in one fixed
#                environment
#   shell loop   wall time per call in a loop of 1000 calls over the 72
#                suffixes of a 72-byte text, in dash or bash; each round
#                runs every row once in a new random order
#
# and checks the targets. Instructions and sizes do not move with load,
# and their targets are judged in every run; wall time and memory do, and
# theirs are judged only in a full run, on medians of paired rounds.
# --quick takes few rounds. The status is 1 when a judged target is
# missed, 2 when the benchmark cannot run. Environment: BENCH_ROUNDS (loop
# rounds: 15, or 3 with --quick), BENCH_MEMROUNDS (memory rounds: 51, or 5).
set -euo pipefail
cd "$(dirname "$0")/.."
export LC_ALL=C
start=$SECONDS
load=$(cut -d' ' -f1-3 /proc/loadavg)

quick=0
if [ "$*" = --quick ]; then
	quick=1
elif [ $# != 0 ]; then
	echo "usage: bench/run.sh [--quick]" >&2
	exit 2
fi
if [ $quick = 1 ]; then
	rounds=${BENCH_ROUNDS:-3} memrounds=${BENCH_MEMROUNDS:-5}
else
	rounds=${BENCH_ROUNDS:-15} memrounds=${BENCH_MEMROUNDS:-51}
fi

die() {
	echo "bench: $*" >&2
	exit 2
}
[ "$(uname -sm)" = "Linux x86_64" ] || die "the floor is x86-64 Linux only"
for tool in cmake c++ musl-gcc valgrind strip dash shuf cut tail expr; do
	command -v "$tool" >/dev/null || die "needs $tool"
done

# The rows. In a command $s is the text, $i the position, $B the build
# directory (BUILD/default is the default build) and $T the helpers'; a
# command that reads $s from printf has it on a pipe, as a script gives it.
# The one-call figures are taken for the dash rows, each of which is one
# process; the bash rows are the loop's alone.
# name          ;shell;command
table=$(
	cat <<'EOF'
default         ;dash;"$B/default/tailat" "$s" "$i"
glibc static    ;dash;"$B/static/tailat" "$s" "$i"
musl static     ;dash;"$B/musl/tailat" "$s" "$i"
floor           ;dash;"$T/floor" "$s" "$i"
/bin/true       ;dash;/bin/true "$s" "$i"
printf | cut    ;dash;printf '%s\n' "$s" | cut -b "$i"-
tail on a pipe  ;dash;printf '%s\n' "$s" | tail -c +"$i"
expr substr     ;dash;expr substr "$s" "$i" "${#s}"
default         ;bash;"$B/default/tailat" "$s" "$i"
${s:i-1}        ;bash;printf '%s\n' "${s:i-1}"
builtin         ;bash;tailat "$s" "$i"
loop alone      ;bash;:
EOF
)
names=() shells=() cmds=()
while IFS=';' read -r name shell cmd; do
	names+=("${name%"${name##*[! ]}"}") shells+=("$shell") cmds+=("$cmd")
done <<<"$table"
nrows=${#names[@]}
row() { # row NAME SHELL: sets r to the index of that row
	for ((r = 0; r < nrows; r++)); do
		[ "${names[$r]}" = "$1" ] && [ "${shells[$r]}" = "$2" ] && return
	done
	die "no row $1 in $2"
}
row default dash && default=$r
row floor dash && floor=$r
row /bin/true dash && true=$r
row 'musl static' dash && musl=$r
row 'glibc static' dash && static=$r
row 'tail on a pipe' dash && tail=$r
row default bash && bdefault=$r
row "\${s:i-1}" bash && subst=$r
row builtin bash && builtin=$r
one=() # the rows measured one call at a time
for ((r = 0; r < nrows; r++)); do
	[ "${shells[$r]}" = dash ] && one+=("$r")
done
feed="printf '%s\\n' \"\$s\" | "

# Every measured process runs in this environment and no other: glibc's
# start-up costs some 500 instructions an environment variable, and cut,
# tail and expr load the locale that LANG names. Debian's valgrind is a
# script that adds four variables before it runs valgrind.bin: run that.
fixed=(env -i PATH=/usr/bin:/bin LANG=C.UTF-8)
vg=/usr/bin/valgrind.bin
[ -x "$vg" ] || vg=$(command -v valgrind)

out=build-bench
# Relative paths, the commands being run from the top of the tree: the C
# libraries' start-up reads the program's name, so that an absolute one
# would make the counts depend on where the tree lies.
B=$out T=$out/tools/bench
mkdir -p "$out"
log=$out/build.log
: >"$log"
quiet() { # quiet COMMAND...: runs it with its output in $log, shown if it fails
	"$@" >>"$log" 2>&1 || {
		cat "$log" >&2
		die "failed: $*"
	}
}
echo "bench: building into $out/" >&2
quiet cmake -S . -B "$out/default" -DCMAKE_BUILD_TYPE=Release
quiet cmake -S . -B "$out/static" -DCMAKE_BUILD_TYPE=Release -DTAILAT_STATIC=ON
# A toolchain file counts only when the build tree is first configured.
toolchain=(-DCMAKE_TOOLCHAIN_FILE=cmake/x86_64-linux-musl.cmake)
[ -f "$out/musl/CMakeCache.txt" ] && toolchain=()
quiet cmake -S . -B "$out/musl" "${toolchain[@]}" -DCMAKE_BUILD_TYPE=Release -DTAILAT_STATIC=ON
quiet cmake -S . -B "$out/tools" -DCMAKE_BUILD_TYPE=Release -DTAILAT_DEVELOPER_MODE=ON \
	-DBUILD_TESTING=OFF
for b in default static musl; do
	quiet cmake --build "$out/$b"
done
quiet cmake --build "$out/tools" --target bench-floor bench-exit-stat

loadable=$PWD/$B/default/bash/tailat
skip=""
if [ ! -f "$loadable" ]; then
	if [ -f /usr/lib/bash/loadables.h ]; then
		skip="skipped: the default build made no $out/default/bash/tailat"
	else
		skip="skipped: no bash loadable headers (Debian: bash-builtins), so no builtin was built"
	fi
fi

hello=hello
big=$(awk 'BEGIN { while (length(t) < 131071) t = t "abcdefghijklmnopqrstuvwxyz0123456789"
	printf "%s", substr(t, 1, 131071) }')
short=${big:0:72}

median() { sort -g | awk '{ v[NR] = $1 } END { print NR % 2 ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2 }'; }
spread() { # spread DECIMALS: the lowest and the highest of the numbers read
	sort -g | awk -v d="$1" 'NR == 1 { lo = $1 } { hi = $1 } END { printf "%.*f-%.*f", d, lo, d, hi }'
}
median3() { median | awk '{ printf "%.3f", $1 }'; }
ratio() { awk -v a="$1" -v b="$2" 'BEGIN { printf "%.3f", a / b }'; }

# run ROW TEXT PREFIX...: runs ROW's command once with TEXT as $s and 2 as
# $i, under PREFIX (a measuring tool) in the fixed environment.
run() {
	local s=$2 i=2 cmd=${cmds[$1]}
	shift 2
	if [ "${cmd#"$feed"}" != "$cmd" ]; then
		eval "set -- \"\$@\" ${cmd#"$feed"}"
		printf '%s\n' "$s" | "${fixed[@]}" "$@"
	else
		eval "set -- \"\$@\" $cmd"
		"${fixed[@]}" "$@"
	fi
}
program() { # program ROW: the executable that ROW's command runs
	local s="" i=2 cmd=${cmds[$1]}
	eval "set -- ${cmd#"$feed"}"
	command -v "$1"
}

# loop ROW: the script of ROW's loop, which runs its command $1 times over
# the suffixes of $2, its timing left out of its standard output. bash
# reads its own clock around the loop and writes the two readings to
# descriptor 3. dash has no clock: it writes a line to descriptor 3 when it
# has started, waits for one on descriptor 4, and writes another when the
# loop is done, and timed() reads the clock in between.
loop() {
	local pre="" post=""
	if [ "${shells[$1]}" = bash ]; then
		[ "$1" = "$builtin" ] && pre="enable -f \"\$L\" tailat"$'\n'
		pre+="t0=\$EPOCHREALTIME"
		post="echo \"\$t0 \$EPOCHREALTIME\" >&3"
	else
		pre="echo >&3; read -r go <&4"
		post="echo >&3"
	fi
	cat <<EOF
B=$(printf %q "$B") T=$(printf %q "$T") L=$(printf %q "$loadable") s=\$2 k=0
$pre
while [ "\$k" -lt "\$1" ]; do
	i=\$((k % 72 + 1))
	${cmds[$1]}
	k=\$((k + 1))
done
$post
EOF
}
looped() { # looped ROW COUNT: runs ROW's loop, its output on standard output
	"${fixed[@]}" "${shells[$1]}" -c "$(loop "$1")" loop "$2" "$short"
}

timed() { # timed ROW: the wall time of ROW's loop of 1000 calls, in ms
	local t0 t1
	if [ "${shells[$1]}" = bash ]; then
		read -r t0 t1 < <(looped "$1" 1000 3>&1 </dev/null >/dev/null)
	else
		coproc shell { looped "$1" 1000 3>&1 4<&0 </dev/null >/dev/null; }
		read -r <&"${shell[0]}"
		t0=$EPOCHREALTIME
		echo >&"${shell[1]}"
		read -r <&"${shell[0]}"
		t1=$EPOCHREALTIME
		# shellcheck disable=SC2154 # coproc sets it
		wait "$shell_PID"
	fi
	awk -v a="$t0" -v b="$t1" 'BEGIN { printf "%.2f", (b - a) * 1000 }'
}

echo "bench: checking what each row writes" >&2
expected=$(for ((i = 1; i <= 72; i++)); do printf '%s\n' "${short:i-1}"; done)
for ((r = 0; r < nrows; r++)); do
	[ "$r" = "$builtin" ] && [ -n "$skip" ] && continue
	case ${names[$r]} in
	floor) want=$(for ((i = 1; i <= 72; i++)); do printf '%s\n' "${short:1}"; done) ;;
	/bin/true | "loop alone") want="" ;;
	*) want=$expected ;;
	esac
	got=$(looped "$r" 72 3>/dev/null 4</dev/null) || die "${names[$r]} (${shells[$r]}) failed"
	[ "$got" = "$want" ] || die "${names[$r]} (${shells[$r]}) writes other bytes than it should"
done

# Instructions: the whole process, from its first instruction (ld.so's for
# a dynamic one) to exit_group, one run each: callgrind's count does not
# move with load (what moves it is in bench/README.md).
echo "bench: instructions" >&2
: >"$out/callgrind.log"
declare -A instr
for text in hello big; do
	for r in "${one[@]}"; do
		cg=$out/cg.$text.$r
		run "$r" "${!text}" "$vg" --tool=callgrind --callgrind-out-file="$cg" \
			>/dev/null 2>>"$out/callgrind.log"
		instr[$text.$r]=$(sed -n 's/^summary: //p' "$cg")
	done
done
size=()
mkdir -p "$out/stripped"
for r in "${one[@]}"; do
	strip -o "$out/stripped/$r" "$(program "$r")"
	size[r]=$(stat -c %s "$out/stripped/$r")
done

# Memory at exit, each round every row once in a new order.
echo "bench: memory, $memrounds rounds" >&2
: >"$out/memory.txt"
for ((n = 0; n < memrounds; n++)); do
	for text in hello big; do
		for r in $(shuf -e "${one[@]}"); do
			echo "$n $text $r $(run "$r" "${!text}" "$T/exit-stat")" >>"$out/memory.txt"
		done
	done
done
mem() { # mem TEXT ROW FIELD: the median over rounds (FIELD 4 peak, 5 private)
	awk -v t="$1" -v r="$2" -v f="$3" '$2 == t && $3 == r { print $f }' "$out/memory.txt" | median
}

# Wall time in the loop: each round runs every row once in a new order,
# and a row's ratios are taken to rows of the same round.
echo "bench: shell loop, $rounds rounds" >&2
: >"$out/loop.txt"
for ((n = 0; n < rounds; n++)); do
	for r in $(shuf -i 0-$((nrows - 1))); do
		[ "$r" = "$builtin" ] && [ -n "$skip" ] && continue
		echo "$n $r $(timed "$r")"
	done >>"$out/loop.txt"
done
# within ROW REF: each round's ROW per call / REF per call, one a line
within() {
	awk -v a="$1" -v b="$2" '$2 == a { x[$1] = $3 } $2 == b { y[$1] = $3 }
		END { for (n in x) if (n in y) printf "%.4f\n", x[n] / y[n] }' "$out/loop.txt"
}
percall() { awk -v r="$1" '$2 == r { print $3 }' "$out/loop.txt"; }

# The tables.
printf '\nbench: Linux %s, %s, %d CPUs, load %s at the start;\n' "$(uname -r)" \
	"$(sed -n 's/^model name[^:]*: //p' /proc/cpuinfo | head -n 1)" "$(nproc)" "$load"
printf '%s, c++ %s, %s, bash %s\n' "$(ldd --version | sed -n '1s/^ldd //p')" \
	"$(c++ -dumpfullversion)" "$(valgrind --version)" "${BASH_VERSION%%(*}"
printf "\nrows: \$B is %s, \$T %s\n" "$out" "$out/tools/bench"
for ((r = 0; r < nrows; r++)); do
	printf '  %-15s %-5s %s\n' "${names[$r]}" "${shells[$r]}" "${cmds[$r]}"
done

bytes=$((${#big} - ${#hello}))
perbyte() { # perbyte ROW: the instructions the long text adds, per byte it adds
	awk -v a="${instr[hello.$1]}" -v b="${instr[big.$1]}" -v n="$bytes" \
		'BEGIN { printf "%.3f", (b - a) / n }'
}
printf '\none call, i=2: instructions (callgrind); memory at exit, KiB (exit-stat, median of %d rounds);\n' \
	"$memrounds"
printf 'the stripped size of the executable, bytes; per byte: what the long text adds, per byte\n'
line='%-15s %9s %7s %5s %5s %8s | %9s %7s %8s %5s %5s\n'
printf '%-15s %-38s | %s\n' "" "s=hello" "s=131071 bytes"
# shellcheck disable=SC2059 # the format is the table's
printf "$line" "" instr "x true" peak priv stripped instr "x true" "per byte" peak priv
for r in "${one[@]}"; do
	# shellcheck disable=SC2059
	printf "$line" "${names[$r]}" "${instr[hello.$r]}" \
		"$(ratio "${instr[hello.$r]}" "${instr[hello.$true]}")" \
		"$(mem hello "$r" 4)" "$(mem hello "$r" 5)" "${size[$r]}" "${instr[big.$r]}" \
		"$(ratio "${instr[big.$r]}" "${instr[big.$true]}")" "$(perbyte "$r")" \
		"$(mem big "$r" 4)" "$(mem big "$r" 5)"
done

printf '\nshell loop: 1000 calls, s the 72-byte text, i = k %% 72 + 1; wall time per call,\n'
printf 'the median of %d rounds; x default, x floor: to the default build in the same shell,\n' \
	"$rounds"
printf 'and to the floor, in the same round; lowest-highest: of any round\n'
line='%-15s %-5s %8s  %-13s %9s  %-13s %7s\n'
# shellcheck disable=SC2059
printf "$line" "" shell "us/call" "lowest-highest" "x default" "lowest-highest" "x floor"
for ((r = 0; r < nrows; r++)); do
	if [ "$r" = "$builtin" ] && [ -n "$skip" ]; then
		printf '%-15s %-5s %s\n' "${names[$r]}" "${shells[$r]}" "$skip"
		continue
	fi
	ref=$default xfloor=$(within "$r" "$floor" | median3)
	[ "${shells[$r]}" = bash ] && ref=$bdefault xfloor=""
	xdefault=1.000 xspread=""
	if [ "$r" != "$ref" ]; then
		xdefault=$(within "$r" "$ref" | median3) xspread=$(within "$r" "$ref" | spread 3)
	fi
	# shellcheck disable=SC2059
	printf "$line" "${names[$r]}" "${shells[$r]}" \
		"$(percall "$r" | median | awk '{ printf "%.1f", $1 }')" "$(percall "$r" | spread 1)" \
		"$xdefault" "$xspread" "$xfloor"
done

# target KIND LABEL VALUE LIMIT: KIND is fixed (judged every run) or noisy
# (judged in a full run only).
missed=0
target() {
	local verdict=met
	if [ "$1" = noisy ] && [ $quick = 1 ]; then
		verdict="not judged (--quick)"
	elif ! awk -v v="$3" -v m="$4" 'BEGIN { exit !(v + 0 <= m + 0) }'; then
		verdict=MISSED missed=1
	fi
	printf '  %-52s %9s <= %-7s %s\n' "$2" "$3" "$4" "$verdict"
}
printf '\ntargets: instructions and size, judged in every run\n'
target fixed "hello: default instructions / /bin/true's" \
	"$(ratio "${instr[hello.$default]}" "${instr[hello.$true]}")" 1.06
target fixed "hello: glibc static instructions / /bin/true's" \
	"$(ratio "${instr[hello.$static]}" "${instr[hello.$true]}")" 0.25
target fixed "hello: musl static instructions / /bin/true's" \
	"$(ratio "${instr[hello.$musl]}" "${instr[hello.$true]}")" 0.03
target fixed "musl static stripped KiB" "$(awk -v s="${size[$musl]}" \
	'BEGIN { printf "%.1f", s / 1024 }')" 40
target fixed "131071 bytes: default per byte, at most tail's" "$(perbyte "$default")" \
	"$(perbyte "$tail")"
printf 'targets: wall time and memory, medians of paired rounds, judged in a full run\n'
privdiff=$(awk -v a="$default" -v b="$true" '$2 == "hello" && $3 == a { x[$1] = $5 }
	$2 == "hello" && $3 == b { y[$1] = $5 } END { for (n in x) print x[n] - y[n] }' \
	"$out/memory.txt" | median)
target noisy "hello: default private KiB - /bin/true's" "$privdiff" 0
target noisy "hello: musl static private KiB" "$(mem hello "$musl" 5)" 16
if [ -n "$skip" ]; then
	printf '  %-52s %s\n' "loop: builtin, beside default and \${s:i-1}" "$skip"
else
	target noisy "loop: builtin per call / default's, in bash" \
		"$(within "$builtin" "$bdefault" | median3)" 0.10
	target noisy "loop: builtin per call / \${s:i-1}'s" "$(within "$builtin" "$subst" | median3)" 2
fi
printf '\n(%s; load %s at the end; took %d s)\n' "$([ $quick = 1 ] && echo --quick || echo full run)" \
	"$(cut -d' ' -f1-3 /proc/loadavg)" $((SECONDS - start))
exit "$missed"
