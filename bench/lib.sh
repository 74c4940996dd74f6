# shellcheck shell=bash
# SPDX-License-Identifier: ISC
#
# The machinery of bench/run.sh, which sources it: options, rows and
# measure read the table of rows, build, check and measure them and print
# the figures; targets, target and finish judge them. bench/README.md says
# what each figure means.

die() {
	echo "bench: $*" >&2
	exit 2
}

# options [--quick]: the rounds and the length of a loop.
options() {
	start=$SECONDS
	load=$(cut -d' ' -f1-3 /proc/loadavg)
	quick=0
	if [ "$*" = --quick ]; then
		quick=1
	elif [ $# != 0 ]; then
		echo "usage: bench/run.sh [--quick]" >&2
		exit 2
	fi
	# A loop goes over the 72 suffixes of the text a whole number of
	# times: 14 in a full run, 5 with --quick.
	if [ "$quick" = 1 ]; then
		rounds=${BENCH_ROUNDS:-3} memrounds=${BENCH_MEMROUNDS:-5} calls=360
	else
		rounds=${BENCH_ROUNDS:-15} memrounds=${BENCH_MEMROUNDS:-51} calls=1008
	fi
	export LC_ALL=C
	[ "$(uname -sm)" = "Linux x86_64" ] || die "the floor is x86-64 Linux only"
	local tool
	for tool in cmake c++ musl-gcc valgrind hyperfine strip dash shuf cut tail expr; do
		command -v "$tool" >/dev/null || die "needs $tool"
	done
}

# rows: reads the table of rows, NAME;SHELL;WRITES;COMMAND a line, the
# first three padded with blanks, a line that starts with # a comment.
rows() {
	names=() shells=() writes=() cmds=()
	local name shell what cmd
	while IFS=';' read -r name shell what cmd; do
		[ "${name#\#}" = "$name" ] || continue
		names+=("$(trim "$name")") shells+=("$(trim "$shell")")
		writes+=("$(trim "$what")") cmds+=("$cmd")
	done
	nrows=${#names[@]}
}
trim() { printf '%s' "${1%"${1##*[! ]}"}"; }

# row NAME [SHELL]: sets r to the index of that row, dash's unless SHELL
# says bash.
row() {
	for ((r = 0; r < nrows; r++)); do
		[ "${names[$r]}" = "$1" ] && [ "${shells[$r]}" = "${2:-dash}" ] && return
	done
	die "no row $1 in ${2:-dash}"
}

# Every measured process runs in this environment and no other: glibc's
# start-up costs some 500 instructions an environment variable, and cut,
# tail and expr load the locale that LANG names. Debian's valgrind is a
# script that adds four variables before it runs valgrind.bin: run that.
fixed=(env -i PATH=/usr/bin:/bin LANG=C.UTF-8)
feed="printf '%s\\n' \"\$s\" | "
out=build-bench
# Relative paths, the commands being run from the top of the tree: the C
# libraries' start-up reads the program's name, so that an absolute one
# would make the counts depend on where the tree lies.
B=$out T=$out/tools/bench

measure() {
	build
	scripts
	check
	instructions
	memory
	dash_loops
	bash_loops
	tables
}

log=$out/build.log
quiet() { # quiet COMMAND...: runs it with its output in $log, shown if it fails
	"$@" >>"$log" 2>&1 || {
		cat "$log" >&2
		die "failed: $*"
	}
}

build() {
	mkdir -p "$out"
	: >"$log"
	echo "bench: building into $out/" >&2
	quiet cmake -S . -B "$out/default" -DCMAKE_BUILD_TYPE=Release
	quiet cmake -S . -B "$out/static" -DCMAKE_BUILD_TYPE=Release -DTAILAT_STATIC=ON
	# A toolchain file counts only when the build tree is first configured.
	local toolchain=(-DCMAKE_TOOLCHAIN_FILE=cmake/x86_64-linux-musl.cmake) b
	[ -f "$out/musl/CMakeCache.txt" ] && toolchain=()
	quiet cmake -S . -B "$out/musl" "${toolchain[@]}" -DCMAKE_BUILD_TYPE=Release -DTAILAT_STATIC=ON
	quiet cmake -S . -B "$out/tools" -DCMAKE_BUILD_TYPE=Release -DTAILAT_DEVELOPER_MODE=ON \
		-DBUILD_TESTING=OFF
	for b in default static musl; do
		quiet cmake --build "$out/$b"
	done
	quiet cmake --build "$out/tools" --target bench-floor bench-puts bench-exit-stat

	# A bash row that calls tailat calls the builtin.
	loadable=$PWD/$B/default/bash/tailat
	skip=()
	local why=""
	if [ ! -f "$loadable" ]; then
		why="skipped: no bash loadable headers (Debian: bash-builtins), so no builtin was built"
		[ -f /usr/lib/bash/loadables.h ] && why="skipped: the default build made no $out/default/bash/tailat"
	fi
	for ((r = 0; r < nrows; r++)); do
		skip[r]=""
		if [[ ${shells[$r]} = bash && ${cmds[$r]} =~ (^|\()tailat\  ]]; then
			skip[r]=$why
		fi
	done
	one=() dashrows=() bashrows=()
	for ((r = 0; r < nrows; r++)); do
		if [ "${shells[$r]}" = dash ]; then
			dashrows+=("$r")
			# The one-call figures are a program's: all but the loop alone.
			[ "${cmds[$r]}" = : ] || one+=("$r")
		elif [ -z "${skip[$r]}" ]; then
			bashrows+=("$r")
		fi
	done
}

hello=hello
big=$(awk 'BEGIN { while (length(t) < 131071) t = t "abcdefghijklmnopqrstuvwxyz0123456789"
	printf "%s", substr(t, 1, 131071) }')
short=${big:0:72}

# scripts: each row's loop, $out/loop/ROW.sh, which runs the row's
# command $calls times, i going over the suffixes of the text, and the one
# that checks it, $out/loop/ROW.check.sh, 72 times. A bash loop reads
# bash's clock before and after the loop and writes both readings to
# descriptor 3, so that neither bash's start-up nor the builtin's loading
# is timed; a dash loop is timed by hyperfine, which takes dash's start-up
# out. The check writes x after each call of a row that assigns it.
scripts() {
	mkdir -p "$out/loop"
	local r pre start end show
	for ((r = 0; r < nrows; r++)); do
		pre="" start="" end="" show=""
		if [ "${shells[$r]}" = bash ]; then
			[ -f "$loadable" ] && pre="enable -f $(printf %q "$loadable") tailat"
			start="t0=\$EPOCHREALTIME" end="echo \"\$t0 \$EPOCHREALTIME\" >&3"
		fi
		[ "${writes[$r]}" = x ] && show="printf '%s\\n' \"\$x\""
		loop "$r" "$calls" "$pre" "$start" "" "$end" >"$out/loop/$r.sh"
		loop "$r" 72 "$pre" "" "$show" "" >"$out/loop/$r.check.sh"
	done
}
loop() { # loop ROW COUNT BEFORE START AFTER END: the lines of a loop script
	# shellcheck disable=SC2016 # the script's own expansions
	printf '%s\n' "B=$(printf %q "$B") T=$(printf %q "$T") s=$short k=0" ${3:+"$3"} ${4:+"$4"} \
		"while [ \"\$k\" -lt $2 ]; do" \
		'	i=$((k % 72 + 1))' "	${cmds[$1]}" ${5:+"	$5"} '	k=$((k + 1))' 'done' ${6:+"$6"}
}

check() {
	echo "bench: checking what each row writes" >&2
	local tails floors got want r
	tails=$(for ((i = 1; i <= 72; i++)); do printf '%s\n' "${short:i-1}"; done)
	floors=$(for ((i = 1; i <= 72; i++)); do printf '%s\n' "${short:1}"; done)
	for ((r = 0; r < nrows; r++)); do
		[ -z "${skip[$r]}" ] || continue
		case ${writes[$r]} in
		tail | x) want=$tails ;;
		floor) want=$floors ;;
		none) want="" ;;
		*) die "row ${names[$r]}: writes ${writes[$r]}?" ;;
		esac
		got=$("${fixed[@]}" "${shells[$r]}" "$out/loop/$r.check.sh" </dev/null) ||
			die "${names[$r]} (${shells[$r]}) failed"
		[ "$got" = "$want" ] || die "${names[$r]} (${shells[$r]}) writes other bytes than it should"
	done
}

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

# Instructions: the whole process, from its first instruction (ld.so's for
# a dynamic one) to exit_group, one run each: callgrind's count does not
# move with load. And the size of each executable, stripped.
instructions() {
	echo "bench: instructions" >&2
	local vg=/usr/bin/valgrind.bin text r cg
	[ -x "$vg" ] || vg=$(command -v valgrind)
	: >"$out/callgrind.log"
	declare -gA instr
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
}

# Memory at exit, each round every row once in a new order.
memory() {
	echo "bench: memory, $memrounds rounds" >&2
	local n text r
	: >"$out/memory.txt"
	for ((n = 0; n < memrounds; n++)); do
		for text in hello big; do
			for r in $(shuf -e "${one[@]}"); do
				echo "$n $text $r $(run "$r" "${!text}" "$T/exit-stat")" >>"$out/memory.txt"
			done
		done
	done
}

# The dash loops, by hyperfine: each row's loop as a script of dash -c,
# whose start-up hyperfine measures and takes out; a warm-up run, then
# $rounds runs, the rows one after another in a new order. Nothing is
# judged on them, so that load that comes and goes between two rows only
# shows.
dash_loops() {
	echo "bench: dash loops, hyperfine, 1 warm-up and $rounds runs" >&2
	local r args=()
	for r in $(shuf -e "${dashrows[@]}"); do
		args+=(-n "$r" "$(cat "$out/loop/$r.sh")")
	done
	quiet hyperfine --shell="${fixed[*]} dash" --style basic --warmup 1 --runs "$rounds" \
		--export-csv "$out/dash.csv" "${args[@]}"
}

# The bash loops, in paired rounds: each round runs every bash row's loop
# once, in a new order, and a row's ratios are taken to rows of the same
# round. The targets compare rows a few microseconds a call apart, on
# machines where other work comes and goes: hyperfine runs all the runs of
# one command before the next's, so that a burst of load would fall on one
# side of a ratio; and bash's clock leaves its start-up and the builtin's
# loading out exactly, where hyperfine would subtract an estimate of the
# start-up from a loop of a few ms. Round 0 is the warm-up and is not kept.
bash_loops() {
	echo "bench: bash loops, 1 warm-up and $rounds paired rounds" >&2
	local n r t0 t1
	: >"$out/bash.txt"
	for ((n = 0; n <= rounds; n++)); do
		for r in $(shuf -e "${bashrows[@]}"); do
			read -r t0 t1 < <("${fixed[@]}" bash "$out/loop/$r.sh" 3>&1 </dev/null >/dev/null) ||
				die "${names[$r]} (bash) gave no time"
			[ "$n" = 0 ] && continue
			awk -v n="$n" -v r="$r" -v a="$t0" -v b="$t1" -v c="$calls" \
				'BEGIN { printf "%d %d %.4f\n", n, r, (b - a) * 1e6 / c }'
		done >>"$out/bash.txt"
	done
}

median() { sort -g | awk '{ v[NR] = $1 } END { if (NR) print NR % 2 ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2 }'; }
spread() { # spread DECIMALS: the lowest and the highest of the numbers read
	sort -g | awk -v d="$1" 'NR == 1 { lo = $1 } { hi = $1 } END { printf "%.*f-%.*f", d, lo, d, hi }'
}
ratio() { awk -v a="$1" -v b="$2" 'BEGIN { printf "%.3f", a / b }'; }
fmt() { awk -v d="$1" '{ printf "%.*f", d, $1 }'; }

# The figures, by row index.
perbyte() { # perbyte ROW: the instructions the long text adds, per byte it adds
	awk -v a="${instr[hello.$1]}" -v b="${instr[big.$1]}" -v n="$((${#big} - ${#hello}))" \
		'BEGIN { printf "%.4f", (b - a) / n }'
}
mem() { # mem TEXT ROW FIELD: the median over rounds (FIELD 4 peak, 5 private)
	awk -v t="$1" -v r="$2" -v f="$3" '$2 == t && $3 == r { print $f }' "$out/memory.txt" | median
}
memover() { # memover TEXT ROW REF FIELD: the median over rounds of ROW's minus REF's
	awk -v t="$1" -v a="$2" -v b="$3" -v f="$4" '$2 == t && $3 == a { x[$1] = $f }
		$2 == t && $3 == b { y[$1] = $f } END { for (n in x) print x[n] - y[n] }' \
		"$out/memory.txt" | median
}
hf() { # hf ROW FIELD: hyperfine's FIELD (median, min, max) per call, in us
	awk -F, -v r="$1" -v f="$2" -v c="$calls" 'NR == 1 { for (i = 1; i <= NF; i++) col[$i] = i }
		NR > 1 && $1 == r { printf "%.4f", $col[f] * 1e6 / c }' "$out/dash.csv"
}
percall() { awk -v r="$1" '$2 == r { print $3 }' "$out/bash.txt"; }
within() { # within ROW REF OP: each round's ROW per call OP (/ or -) REF's, one a line
	awk -v a="$1" -v b="$2" -v op="$3" '$2 == a { x[$1] = $3 } $2 == b { y[$1] = $3 }
		END { for (n in x) if (n in y) printf "%.4f\n", op == "/" ? x[n] / y[n] : x[n] - y[n] }' \
		"$out/bash.txt"
}

tables() {
	printf '\nbench: Linux %s, %s, %d CPUs, load %s at the start;\n' "$(uname -r)" \
		"$(sed -n 's/^model name[^:]*: //p' /proc/cpuinfo | head -n 1)" "$(nproc)" "$load"
	printf '%s, c++ %s, %s, %s, bash %s\n' "$(ldd --version | sed -n '1s/^ldd //p')" \
		"$(c++ -dumpfullversion)" "$(valgrind --version)" "$(hyperfine --version)" \
		"${BASH_VERSION%%(*}"
	printf "\nrows: \$B is %s, \$T %s\n" "$out" "$out/tools/bench"
	local r line
	for ((r = 0; r < nrows; r++)); do
		printf '  %-15s %-5s %s\n' "${names[$r]}" "${shells[$r]}" "${cmds[$r]}"
	done

	local puts floor default
	row puts && puts=$r
	row floor && floor=$r
	row default && default=$r
	printf '\none call, i=2: instructions (callgrind); memory at exit, KiB (exit-stat, median of %d rounds);\n' \
		"$memrounds"
	printf 'the stripped size of the executable, bytes; per byte: what the long text adds, per byte\n'
	line='%-15s %9s %7s %5s %5s %8s | %9s %7s %8s %5s %5s\n'
	printf '%-15s %-38s | %s\n' "" "s=hello" "s=131071 bytes"
	# shellcheck disable=SC2059 # the format is the table's
	printf "$line" "" instr "x puts" peak priv stripped instr "x puts" "per byte" peak priv
	for r in "${one[@]}"; do
		# shellcheck disable=SC2059
		printf "$line" "${names[$r]}" "${instr[hello.$r]}" \
			"$(ratio "${instr[hello.$r]}" "${instr[hello.$puts]}")" \
			"$(mem hello "$r" 4)" "$(mem hello "$r" 5)" "${size[$r]}" "${instr[big.$r]}" \
			"$(ratio "${instr[big.$r]}" "${instr[big.$puts]}")" "$(perbyte "$r" | fmt 3)" \
			"$(mem big "$r" 4)" "$(mem big "$r" 5)"
	done

	printf '\nshell loop: %d calls, s the 72-byte text, i = k %% 72 + 1; wall time per call\n' "$calls"
	printf 'dash, by hyperfine, its start-up taken out: each row 1 warm-up and %d runs, their median\n' \
		"$rounds"
	printf 'and lowest-highest; x default, x puts, x floor: the median over those rows'\'' medians\n'
	line='%-15s %-5s %8s  %-13s %9s %7s %7s\n'
	# shellcheck disable=SC2059
	printf "$line" "" shell "us/call" "lowest-highest" "x default" "x puts" "x floor"
	for r in "${dashrows[@]}"; do
		# shellcheck disable=SC2059
		printf "$line" "${names[$r]}" dash "$(hf "$r" median | fmt 1)" \
			"$(hf "$r" min | fmt 1)-$(hf "$r" max | fmt 1)" \
			"$(ratio "$(hf "$r" median)" "$(hf "$default" median)")" \
			"$(ratio "$(hf "$r" median)" "$(hf "$puts" median)")" \
			"$(ratio "$(hf "$r" median)" "$(hf "$floor" median)")"
	done

	local bdefault btrue subst xsubst
	row default bash && bdefault=$r
	row true bash && btrue=$r
	row "\${s:i-1}" bash && subst=$r
	row "x=\${s:i-1}" bash && xsubst=$r
	printf 'bash, 1 warm-up and %d paired rounds, only the loop timed: the median of the rounds\n' \
		"$rounds"
	printf 'and their lowest-highest; x default, x subst, x true: to those rows in the same round,\n'
	# shellcheck disable=SC2016 # the rows' commands as they stand
	printf 'subst x=${s:i-1} for a row that assigns x, ${s:i-1} for the others; over true: what a\n'
	# shellcheck disable=SC2016
	printf 'call takes beyond true "$s" "$i", bash'\''s dispatch floor, in the same round, us\n'
	line='%-15s %-5s %8s  %-13s %9s %7s %7s %9s\n'
	# shellcheck disable=SC2059
	printf "$line" "" shell "us/call" "lowest-highest" "x default" "x subst" "x true" "over true"
	for ((r = 0; r < nrows; r++)); do
		[ "${shells[$r]}" = bash ] || continue
		if [ -n "${skip[$r]}" ]; then
			printf '%-15s %-5s %s\n' "${names[$r]}" bash "${skip[$r]}"
			continue
		fi
		local ref=$subst
		[ "${writes[$r]}" = x ] && ref=$xsubst
		# shellcheck disable=SC2059
		printf "$line" "${names[$r]}" bash "$(percall "$r" | median | fmt 1)" \
			"$(percall "$r" | spread 1)" "$(within "$r" "$bdefault" / | median | fmt 3)" \
			"$(within "$r" "$ref" / | median | fmt 3)" "$(within "$r" "$btrue" / | median | fmt 3)" \
			"$(within "$r" "$btrue" - | median | fmt 2)"
	done
}

# The values that targets judge, by row name; a value that cannot be had
# is the reason why, which starts with "skipped".
x_instr() { # x_instr TEXT ROW REF: ROW's instructions / REF's
	local a b
	row "$2" && a=$r
	row "$3" && b=$r
	ratio "${instr[$1.$a]}" "${instr[$1.$b]}"
}
x_perbyte() { # x_perbyte ROW REF: ROW's instructions per byte / REF's
	local a b
	row "$1" && a=$r
	row "$2" && b=$r
	ratio "$(perbyte "$a")" "$(perbyte "$b")"
}
stripped_kib() { # stripped_kib ROW
	row "$1"
	awk -v s="${size[$r]}" 'BEGIN { printf "%.1f", s / 1024 }'
}
private() { # private TEXT ROW: the median of its private KiB at exit
	row "$2"
	mem "$1" "$r" 5
}
private_over() { # private_over TEXT ROW REF: the median of ROW's private KiB minus REF's
	local a b
	row "$2" && a=$r
	row "$3" && b=$r
	memover "$1" "$a" "$b" 5
}
x_bash() { # x_bash ROW REF: the median over rounds of ROW's time per call / REF's, in bash
	local a b
	row "$1" bash && a=$r
	row "$2" bash && b=$r
	if [ -n "${skip[$a]}${skip[$b]}" ]; then
		printf '%s' "${skip[$a]:-${skip[$b]}}"
		return
	fi
	within "$a" "$b" / | median | fmt 3
}

# targets HEADING: the targets that follow; target KIND LABEL VALUE LIMIT:
# met when VALUE <= LIMIT. KIND is fixed (judged in every run) or noisy
# (judged in a full run only).
missed=0
targets() { printf '\ntargets: %s\n' "$1"; }
target() {
	local verdict=met
	if [ "${3#skipped}" != "$3" ]; then
		printf '  %-52s %s\n' "$2" "$3"
		return
	elif [ "$1" = noisy ] && [ "$quick" = 1 ]; then
		verdict="not judged (--quick)"
	elif ! awk -v v="$3" -v m="$4" 'BEGIN { exit !(v + 0 <= m + 0) }'; then
		verdict=MISSED missed=1
	fi
	printf '  %-52s %9s <= %-7s %s\n' "$2" "$3" "$4" "$verdict"
}
finish() {
	printf '\n(%s; load %s at the end; took %d s)\n' \
		"$([ "$quick" = 1 ] && echo --quick || echo full run)" \
		"$(cut -d' ' -f1-3 /proc/loadavg)" $((SECONDS - start))
	exit "$missed"
}
