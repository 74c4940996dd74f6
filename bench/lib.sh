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
	start=$SECONDS started=$(date -u '+%Y-%m-%d %H:%M UTC')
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
		rounds=${BENCH_ROUNDS:-3} calls=360
	else
		rounds=${BENCH_ROUNDS:-15} calls=1008
	fi
	export LC_ALL=C
	[ "$(uname -sm)" = "Linux x86_64" ] || die "the floor is x86-64 Linux only"
	local tool
	for tool in cmake c++ musl-gcc valgrind hyperfine jq strip dash shuf cut tail expr; do
		command -v "$tool" >/dev/null || die "needs $tool"
	done
	# Memory at exit moves with where ASLR puts the stack and the
	# libraries; without it, it is the same in every run.
	no_aslr=(setarch -R)
	"${no_aslr[@]}" true 2>/dev/null || no_aslr=()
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
builds=$out tools=$out/tools/bench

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
	loadable=$PWD/$builds/default/bash/tailat
	skip=()
	local why=""
	if [ ! -f "$loadable" ]; then
		why="skipped: no bash loadable headers (Debian: bash-builtins), so no builtin was built"
		[ -f /usr/lib/bash/loadables.h ] && why="skipped: the default build made no $out/default/bash/tailat"
	fi
	one=() dashrows=() bashrows=() inprocess=()
	for ((r = 0; r < nrows; r++)); do
		skip[r]=""
		if [ "${shells[$r]}" = dash ]; then
			dashrows+=("$r")
			# The one-call figures are a program's: all but the loop alone.
			[ "${cmds[$r]}" = : ] || one+=("$r")
			continue
		fi
		[[ ${cmds[$r]} =~ (^|\()tailat\  ]] && skip[r]=$why
		[ -z "${skip[$r]}" ] || continue
		bashrows+=("$r")
		# A bash row's instructions are counted where it runs in bash's
		# own process: a forked one's are the kernel's and the child's.
		[[ ${cmds[$r]} =~ \$\(|\$builds/ ]] || inprocess+=("$r")
	done
}

hello=hello
big=$(awk 'BEGIN { while (length(t) < 131071) t = t "abcdefghijklmnopqrstuvwxyz0123456789"
	printf "%s", substr(t, 1, 131071) }')
short=${big:0:72}
counted=360

# scripts: each row's loop, $out/loop/ROW.sh, which runs the row's
# command $calls times, i going over the suffixes of the text, and the one
# that checks it, $out/loop/ROW.check.sh, 72 times, and the one whose
# instructions are counted, $out/loop/ROW.count.sh, $counted times, the
# same in every run. A bash loop reads
# bash's clock before and after the loop and writes both readings to
# descriptor 3, so that neither bash's start-up nor the builtin's loading
# is timed; a dash loop is timed by hyperfine, which takes dash's start-up
# out. The check writes REPLY after each call of a row that assigns it.
scripts() {
	mkdir -p "$out/loop"
	local r pre start end show
	for ((r = 0; r < nrows; r++)); do
		pre="" start="" end="" show=""
		if [ "${shells[$r]}" = bash ]; then
			# shellcheck disable=SC2154 # run.sh sets it beside the rows
			pre=$bash_functions
			# Relative, as the programs are: the path's length moves bash's
			# heap, and with it a few hundred instructions a call.
			[ -f "$loadable" ] &&
				pre+=$'\n'"enable -f $(printf %q "$builds/default/bash/tailat") tailat || exit 1"
			start="t0=\$EPOCHREALTIME" end="echo \"\$t0 \$EPOCHREALTIME\" >&3"
		fi
		[ "${writes[$r]}" = REPLY ] && show="printf '%s\\n' \"\$REPLY\""
		loop "$r" "$calls" "$pre" "$start" "" "$end" >"$out/loop/$r.sh"
		loop "$r" 72 "$pre" "" "$show" "" >"$out/loop/$r.check.sh"
		if [ "${shells[$r]}" = bash ]; then
			loop "$r" "$counted" "$pre" "" "" "" >"$out/loop/$r.count.sh"
		fi
	done
}
loop() { # loop ROW COUNT BEFORE START AFTER END: the lines of a loop script
	# shellcheck disable=SC2016 # the script's own expansions
	printf '%s\n' "builds=$(printf %q "$builds") tools=$(printf %q "$tools") s=$short k=0" \
		${3:+"$3"} ${4:+"$4"} "while [ \"\$k\" -lt $2 ]; do" \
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
		tail | REPLY) want=$tails ;;
		floor) want=$floors ;;
		none) want="" ;;
		*) die "row ${names[$r]}: writes ${writes[$r]}?" ;;
		esac
		got=$("${fixed[@]}" "${shells[$r]}" "$out/loop/$r.check.sh" </dev/null) ||
			die "${names[$r]} (${shells[$r]}) failed"
		[ "$got" = "$want" ] || die "${names[$r]} (${shells[$r]}) writes other bytes than it should"
	done
}

# The cases of the one-call figures: CASE is TEXT:POSITION, hello at 2,
# the long text at 2 and at its last byte.
cases=(hello:2 big:2 last:131071)
last=$big
# run ROW CASE PREFIX...: runs ROW's command once on CASE, under PREFIX (a
# measuring tool) in the fixed environment.
run() {
	local text=${2%:*} cmd=${cmds[$1]}
	local s=${!text} i=${2#*:}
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

# Instructions, callgrind's count: a program's whole process, from its
# first instruction (ld.so's for a dynamic one) to exit_group, one run a
# case; a bash row's whole loop, its start-up and the builtin's loading
# included, which the loop alone has too. And the size of each executable,
# stripped.
instructions() {
	echo "bench: instructions" >&2
	local valgrind=/usr/bin/valgrind.bin c r
	[ -x "$valgrind" ] || valgrind=$(command -v valgrind)
	callgrind=("$valgrind" --tool=callgrind --callgrind-out-file="$out/callgrind.out")
	: >"$out/callgrind.log"
	declare -gA instr
	for c in "${cases[@]}"; do
		for r in "${one[@]}"; do
			run "$r" "$c" "${callgrind[@]}" >/dev/null 2>>"$out/callgrind.log"
			instr[${c%:*}.$r]=$(count)
		done
	done
	for r in "${inprocess[@]}"; do
		"${fixed[@]}" "${callgrind[@]}" bash "$out/loop/$r.count.sh" </dev/null \
			>/dev/null 2>>"$out/callgrind.log"
		instr[loop.$r]=$(count)
	done
	size=()
	mkdir -p "$out/stripped"
	for r in "${one[@]}"; do
		strip -o "$out/stripped/$r" "$(program "$r")"
		size[r]=$(stat -c %s "$out/stripped/$r")
	done
}
count() { sed -n 's/^summary: //p' "$out/callgrind.out"; }

# Memory at exit, one run a case, ASLR off where this host lets it be.
memory() {
	echo "bench: memory" >&2
	local c r
	declare -gA memory
	for c in "${cases[@]:0:2}"; do
		for r in "${one[@]}"; do
			memory[${c%:*}.$r]=$(run "$r" "$c" "${no_aslr[@]}" "$tools/exit-stat")
		done
	done
}

# The dash loops, by hyperfine: each row's loop as a script of dash -c,
# whose start-up hyperfine measures and takes out. A round is one run of
# each row's loop, the rows in a new order; round 0 is the warm-up and is
# not kept. Run after run of one row, as hyperfine would go, load that
# comes and goes would fall on one row and not the next.
dash_loops() {
	echo "bench: dash loops, hyperfine, 1 warm-up and $rounds rounds" >&2
	local n r args script
	: >"$out/dash.txt"
	for ((n = 0; n <= rounds; n++)); do
		args=()
		for r in $(shuf -e "${dashrows[@]}"); do
			script=$(<"$out/loop/$r.sh")
			args+=(-n "$r" "$script")
		done
		quiet hyperfine --shell="${fixed[*]} dash" --style basic --runs 1 \
			--export-json "$out/dash.json" "${args[@]}"
		[ "$n" = 0 ] && continue
		# ROUND ROW US: the row's time per call.
		jq -r --argjson n "$n" --argjson c "$calls" \
			'.results[] | "\($n) \(.command) \(.times[0] * 1e6 / $c)"' \
			"$out/dash.json" >>"$out/dash.txt"
	done
}

# The bash loops, in paired rounds: each round runs every bash row's loop
# once, in a new order, and a row's ratios are taken to rows of the same
# round, as the dash rows' are. Timed by bash's own clock, which leaves
# its start-up and the builtin's loading out exactly, where hyperfine
# would subtract an estimate of the start-up from a loop of a few ms: the
# targets compare rows a few per cent apart. Round 0 is the warm-up and
# is not kept.
bash_loops() {
	echo "bench: bash loops, 1 warm-up and $rounds paired rounds" >&2
	local n r clock t0 t1
	: >"$out/bash.txt"
	for ((n = 0; n <= rounds; n++)); do
		for r in $(shuf -e "${bashrows[@]}"); do
			clock=$("${fixed[@]}" bash "$out/loop/$r.sh" 3>&1 </dev/null >/dev/null) ||
				die "${names[$r]} (bash) failed"
			read -r t0 t1 <<<"$clock"
			[ -n "$t1" ] || die "${names[$r]} (bash) gave no time"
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
per_byte() { # per_byte CASE ROW: the instructions CASE adds over hello, per byte it adds
	awk -v a="${instr[hello.$2]}" -v b="${instr[$1.$2]}" -v n="$((${#big} - ${#hello}))" \
		'BEGIN { printf "%.4f", (b - a) / n }'
}
memory_field() { # memory_field TEXT ROW FIELD: 1 peak, 2 private
	local m=${memory[$1.$2]}
	[ "$3" = 1 ] && echo "${m% *}" || echo "${m#* }"
}
# A row's times per call are in $out/SHELL.txt, SHELL its shell's.
per_call() { awk -v r="$1" '$2 == r { print $3 }' "$out/${shells[$1]}.txt"; }
per_round() { # per_round ROW REF OP: each round's ROW per call OP (/ or -) REF's, one a line
	awk -v a="$1" -v b="$2" -v op="$3" '$2 == a { x[$1] = $3 } $2 == b { y[$1] = $3 }
		END { for (n in x) if (n in y && (op != "/" || y[n] > 0))
			printf "%.4f\n", op == "/" ? x[n] / y[n] : x[n] - y[n] }' "$out/${shells[$1]}.txt"
}
ratios() { # ratios ROW REF: the median over rounds of ROW / REF, and their lowest-highest
	printf '%s %s' "$(per_round "$1" "$2" / | median | fmt 3)" "$(per_round "$1" "$2" / | spread 2)"
}
loop_over() { # loop_over ROW REF: ROW's instructions a call beyond REF's, in bash
	[ -n "${instr[loop.$1]:-}" ] || {
		echo -
		return
	}
	awk -v a="${instr[loop.$1]}" -v b="${instr[loop.$2]}" -v c="$counted" \
		'BEGIN { printf "%.0f", (a - b) / c }'
}

tables() {
	local model
	model=$(sed -n 's/^model name[^:]*: //p' /proc/cpuinfo)
	printf '\nbench: %s, commit %s%s\n' "$started" \
		"$(git rev-parse --short HEAD 2>/dev/null || echo unknown)" \
		"$([ -z "$(git status --porcelain 2>/dev/null)" ] || echo ', with changes')"
	printf 'Linux %s, %s, %d of %d CPUs, load %s at the start;\n' "$(uname -r)" \
		"${model%%$'\n'*}" "$(nproc)" "$(nproc --all)" "$load"
	printf '%s, c++ %s, %s, %s, bash %s\n' "$(ldd --version | sed -n '1s/^ldd //p')" \
		"$(c++ -dumpfullversion)" "$(valgrind --version)" "$(hyperfine --version)" \
		"${BASH_VERSION%%(*}"
	printf "\nrows: \$builds is %s, \$tools %s; %s\n" "$builds" "$tools" "$bash_functions"
	local r line
	for ((r = 0; r < nrows; r++)); do
		printf '  %-17s %-5s %s\n' "${names[$r]}" "${shells[$r]}" "${cmds[$r]}"
	done

	local puts floor default
	row puts && puts=$r
	row floor && floor=$r
	row default && default=$r
	printf '\none call: instructions (callgrind); memory at exit, KiB (exit-stat%s);\n' \
		"$([ ${#no_aslr[@]} = 0 ] && echo ', ASLR on' || echo ', ASLR off')"
	printf 'the stripped size of the executable, bytes; per byte: the instructions the long\n'
	printf 'text adds over hello, per byte it adds\n'
	line='%-15s %9s %7s %5s %5s %8s | %9s %8s %5s | %9s %8s\n'
	printf '%-15s %-38s | %-24s | %s\n' "" "s=hello, i=2" "s=131071 bytes, i=2" "i=131071"
	# shellcheck disable=SC2059 # the format is the table's
	printf "$line" "" instr "x puts" peak priv stripped instr "per byte" priv instr "per byte"
	for r in "${one[@]}"; do
		# shellcheck disable=SC2059
		printf "$line" "${names[$r]}" "${instr[hello.$r]}" \
			"$(ratio "${instr[hello.$r]}" "${instr[hello.$puts]}")" \
			"$(memory_field hello "$r" 1)" "$(memory_field hello "$r" 2)" "${size[$r]}" \
			"${instr[big.$r]}" "$(per_byte big "$r" | fmt 3)" "$(memory_field big "$r" 2)" \
			"${instr[last.$r]}" "$(per_byte last "$r" | fmt 3)"
	done

	printf '\nshell loop: %d calls, s the 72-byte text, i = k %% 72 + 1; wall time per call\n' "$calls"
	printf 'dash, by hyperfine, its start-up taken out: 1 warm-up and %d rounds of one run of each\n' \
		"$rounds"
	printf 'row, the median of the rounds and their lowest-highest; x default, x puts, x floor:\n'
	printf 'to those rows in the same round, the median and the lowest-highest; a range that\n'
	printf 'holds 1 puts the two rows in no order\n'
	line='%-15s %-5s %8s  %-13s %-16s %-16s %s\n'
	# shellcheck disable=SC2059
	printf "$line" "" shell "us/call" "lowest-highest" "x default" "x puts" "x floor"
	for r in "${dashrows[@]}"; do
		# shellcheck disable=SC2059
		printf "$line" "${names[$r]}" dash "$(per_call "$r" | median | fmt 1)" \
			"$(per_call "$r" | spread 1)" "$(ratios "$r" "$default")" "$(ratios "$r" "$puts")" \
			"$(ratios "$r" "$floor")"
	done

	local btrue bloop subst psubst
	row true bash && btrue=$r
	row "loop alone" bash && bloop=$r
	row "\${s:i-1}" bash && subst=$r
	row "REPLY=\${s:i-1}" bash && psubst=$r
	printf 'bash, 1 warm-up and %d paired rounds, only the loop timed: the median of the rounds\n' \
		"$rounds"
	printf 'and their lowest-highest; x subst, x true: to those rows in the same round, subst\n'
	# shellcheck disable=SC2016 # the rows' commands as they stand
	printf 'REPLY=${s:i-1} for a row that assigns REPLY, ${s:i-1} for the others; over true: what\n'
	# shellcheck disable=SC2016
	printf 'a call takes beyond true "$s" "$i", bash'\''s dispatch floor, in the same round, us;\n'
	printf 'instr: the instructions a call beyond the loop alone, in loops of %d calls\n' "$counted"
	printf '(callgrind), for a row that does not fork\n'
	line='%-17s %-5s %8s  %-13s %7s %7s %9s %7s\n'
	# shellcheck disable=SC2059
	printf "$line" "" shell "us/call" "lowest-highest" "x subst" "x true" "over true" instr
	for ((r = 0; r < nrows; r++)); do
		[ "${shells[$r]}" = bash ] || continue
		if [ -n "${skip[$r]}" ]; then
			printf '%-17s %-5s %s\n' "${names[$r]}" bash "${skip[$r]}"
			continue
		fi
		local ref=$subst
		[ "${writes[$r]}" = REPLY ] && ref=$psubst
		# shellcheck disable=SC2059
		printf "$line" "${names[$r]}" bash "$(per_call "$r" | median | fmt 1)" \
			"$(per_call "$r" | spread 1)" "$(per_round "$r" "$ref" / | median | fmt 3)" \
			"$(per_round "$r" "$btrue" / | median | fmt 3)" \
			"$(per_round "$r" "$btrue" - | median | fmt 2)" "$(loop_over "$r" "$bloop")"
	done
}

# The values that targets judge, by row name; a value that cannot be had
# is the reason why, which starts with "skipped".
instr_ratio() { # instr_ratio CASE ROW REF: ROW's instructions / REF's
	local a b
	row "$2" && a=$r
	row "$3" && b=$r
	ratio "${instr[$1.$a]}" "${instr[$1.$b]}"
}
per_byte_ratio() { # per_byte_ratio CASE ROW REF: ROW's instructions per byte on CASE / REF's on big
	local a b
	row "$2" && a=$r
	row "$3" && b=$r
	ratio "$(per_byte "$1" "$a")" "$(per_byte big "$b")"
}
stripped_kib() { # stripped_kib ROW
	row "$1"
	awk -v s="${size[$r]}" 'BEGIN { printf "%.1f", s / 1024 }'
}
aslr() { [ ${#no_aslr[@]} != 0 ] || printf 'skipped: setarch -R is not allowed here'; }
private() { # private TEXT ROW: its private KiB at exit
	aslr && row "$2" && memory_field "$1" "$r" 2
}
private_over() { # private_over TEXT ROW REF: ROW's private KiB minus REF's
	local a b
	aslr || return 0
	row "$2" && a=$(memory_field "$1" "$r" 2)
	row "$3" && b=$(memory_field "$1" "$r" 2)
	echo $((a - b))
}
bash_rows() { # bash_rows ROW REF: sets a and b to their indexes, why to a reason to skip
	row "$1" bash && a=$r
	row "$2" bash && b=$r
	why=${skip[$a]:-${skip[$b]}}
}
bash_ratio() { # bash_ratio ROW REF: the median over rounds of ROW's time per call / REF's
	local a b why
	bash_rows "$1" "$2"
	if [ -n "$why" ]; then
		printf '%s' "$why"
	else
		per_round "$a" "$b" / | median | fmt 3
	fi
}
instr_over() { # instr_over ROW REF BASE: ROW's instructions a call beyond BASE's / REF's, in bash
	local a b c why
	bash_rows "$1" "$2"
	row "$3" bash && c=$r
	if [ -n "$why" ]; then
		printf '%s' "$why"
	else
		ratio "$(loop_over "$a" "$c")" "$(loop_over "$b" "$c")"
	fi
}

# targets HEADING: the targets that follow; target KIND LABEL VALUE
# [LIMIT]: met when VALUE <= LIMIT. KIND is fixed (judged in every run),
# noisy (judged in a full run only) or shown (never judged, no LIMIT).
missed=0
targets() { printf '\ntargets: %s\n' "$1"; }
target() {
	local verdict=met
	if [ "${3#skipped}" != "$3" ]; then
		printf '  %-52s %s\n' "$2" "$3"
		return
	elif [ "$1" = shown ]; then
		printf '  %-52s %9s\n' "$2" "$3"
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
