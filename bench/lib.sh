# shellcheck shell=bash
# SPDX-License-Identifier: ISC
#
# The machinery of bench/run.sh, which sources it: options, rows and
# measure read the table of rows, build, check and measure them and print
# the figures, zsh_rows and the zsh_ functions (at the end) the zsh rows';
# targets, target and finish judge them. bench/README.md says what each
# figure means.

# shellcheck disable=SC2034 # the prefix and status of common.sh's fail
prog=bench fail_status=2
# shellcheck source=packaging/common.sh
. packaging/common.sh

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
	# The bashes whose builtin rows are counted: the one on PATH, whose
	# builtin the default build makes, then each PREFIX of BENCH_BASHES,
	# where a bash's make install put bin/bash and its headers for
	# loadables, whose builtin is built in $out/bash-N.
	bash_cmds=(bash) bash_prefixes=("")
	local prefix
	for prefix in ${BENCH_BASHES:-}; do
		[ -x "$prefix/bin/bash" ] || fail "BENCH_BASHES: no $prefix/bin/bash"
		bash_cmds+=("$(realpath "$prefix/bin/bash")") bash_prefixes+=("$prefix")
	done
	export LC_ALL=C
	[ "$(uname -sm)" = "Linux x86_64" ] || fail "the floor is x86-64 Linux only"
	local tool
	for tool in cmake c++ musl-gcc valgrind hyperfine jq strip dash shuf cut tail expr; do
		command -v "$tool" >/dev/null || fail "needs $tool"
	done
}

# rows: reads the table of rows, NAME;SHELL;WRITES;COMMAND a line, the
# first three padded with blanks, a line that starts with # a comment.
# SHELL bash/C is bash with LC_ALL=C set in its script before the loop.
rows() {
	names=() shells=() writes=() cmds=() locales=()
	local name shell what cmd
	while IFS=';' read -r name shell what cmd; do
		[ "${name#\#}" = "$name" ] || continue
		shell=$(trim "$shell")
		names+=("$(trim "$name")") shells+=("${shell%/C}") locales+=("${shell#"${shell%/C}"}")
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
	fail "no row $1 in ${2:-dash}"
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
builds=$out

measure() {
	build
	zsh_setup
	scripts
	zsh_scripts
	check
	zsh_check
	instructions
	dash_loops
	bash_loops
	zsh_loops
	tables
	zsh_tables
	readme
	zsh_readme
}

log=$out/build.log

configure() { # configure DIR ARG...: a Release build tree, configured with cmake's ARGs
	local dir=$1
	shift
	quiet "$log" cmake -S . -B "$dir" -DCMAKE_BUILD_TYPE=Release "$@"
}

build() {
	mkdir -p "$out"
	: >"$log"
	echo "bench: building into $out/" >&2
	# tailat each of three ways, puts each of the same ways, and the floor:
	# the static ones as the presets of their names configure them.
	local b preset
	for b in default static musl; do
		preset=()
		[ "$b" = default ] || preset=(--preset "$b")
		configure "$out/$b" "${preset[@]}"
		configure "$out/tools-$b" "${preset[@]}" -DTAILAT_DEVELOPER_MODE=ON -DBUILD_TESTING=OFF
		quiet "$log" cmake --build "$out/$b"
		quiet "$log" cmake --build "$out/tools-$b" --target bench-puts
	done
	quiet "$log" cmake --build "$out/tools-default" --target bench-floor
	bash_loadables=("$builds/default/bash/tailat") bash_names=()
	for ((b = 1; b < ${#bash_cmds[@]}; b++)); do
		configure "$out/bash-$b" -DCMAKE_PREFIX_PATH="${bash_prefixes[$b]}" -DTAILAT_BASH_BUILTIN=ON
		quiet "$log" cmake --build "$out/bash-$b" --target tailat_builtin
		bash_loadables+=("$builds/bash-$b/bash/tailat")
	done
	for b in "${!bash_cmds[@]}"; do
		# shellcheck disable=SC2016 # that bash's expansion
		bash_names+=("$("${fixed[@]}" "${bash_cmds[$b]}" -c 'echo "bash ${BASH_VERSION%%(*}"')")
	done

	# A bash row that calls tailat calls the builtin.
	loadable=$PWD/${bash_loadables[0]}
	skip=() calls_builtin=()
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
		[[ ${cmds[$r]} =~ (^|\()tailat\  ]] && skip[r]=$why calls_builtin[r]=yes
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

# The bash rows' instructions are counted on a grid of TEXT:POSITION, each
# text at its first, middle and last byte, in loops of a fixed POSITION:
# bash's own work grows with the text, and with the position where it
# counts characters, where tailat's grows with neither but the write.
grid=(72:1 72:36 72:72 4096:1 4096:2048 4096:4096 65536:1 65536:32768 65536:65536)
counted() { (("${1%:*}" <= 4096)) && echo 64 || echo 8; } # counted CASE: calls in its loop

# scripts: each row's loop, $out/loop/ROW.sh, which runs the row's
# command $calls times, i going over the suffixes of the 72-byte text; the
# one that checks it, $out/loop/ROW.check.sh, 72 times; and for a bash row
# that runs in bash's own process, the ones whose instructions are
# counted, $out/loop/bash-B/ROW.L.P.sh for each bash B, on a text of L
# bytes at position P, beside the check of the row in that bash. A timed
# bash loop reads bash's clock before and after the loop and writes both
# readings to descriptor 3, so that neither bash's start-up nor the
# builtin's loading is timed; a dash loop is timed by hyperfine, which
# takes dash's start-up out. The check writes REPLY after each call of a
# row that assigns it.
scripts() {
	mkdir -p "$out/loop"
	local r c b pre start end show
	for ((r = 0; r < nrows; r++)); do
		pre="" start="" end="" show=""
		if [ "${shells[$r]}" = bash ]; then
			pre=$(bash_pre "$r" 0)
			start="t0=\$EPOCHREALTIME" end="echo \"\$t0 \$EPOCHREALTIME\" >&3"
		fi
		[ "${writes[$r]}" = REPLY ] && show="printf '%s\\n' \"\$REPLY\""
		loop "$r" "$calls" "$short" 'k % 72 + 1' "$pre" "$start" "" "$end" >"$out/loop/$r.sh"
		loop "$r" 72 "$short" 'k % 72 + 1' "$pre" "" "$show" "" >"$out/loop/$r.check.sh"
		[[ " ${inprocess[*]} " = *" $r "* ]] || continue
		for b in "${!bash_cmds[@]}"; do
			mkdir -p "$out/loop/bash-$b"
			pre=$(bash_pre "$r" "$b")
			((b == 0)) || loop "$r" 72 "$short" 'k % 72 + 1' "$pre" "" "$show" "" \
				>"$out/loop/bash-$b/$r.check.sh"
			for c in "${grid[@]}"; do
				loop "$r" "$(counted "$c")" "${big:0:${c%:*}}" "${c#*:}" "$pre" "" "" "" \
					>"$out/loop/bash-$b/$r.${c/:/.}.sh"
			done
		done
	done
}
bash_pre() { # bash_pre ROW BASH: the lines before ROW's loop in bash number BASH
	# shellcheck disable=SC2154 # run.sh sets it beside the rows
	printf '%s\n' "$bash_functions"
	[ -z "${locales[$1]}" ] || echo LC_ALL=C
	# Relative, as the programs are: the path's length moves bash's heap,
	# and with it a few hundred instructions a call.
	[ ! -f "${bash_loadables[$2]}" ] ||
		echo "enable -f $(printf %q "${bash_loadables[$2]}") tailat || exit 1"
}
loop() { # loop ROW COUNT TEXT POSITION BEFORE START AFTER END: the lines of a loop script
	# shellcheck disable=SC2016 # the script's own expansions
	printf '%s\n' "builds=$(printf %q "$builds") s=$3 k=0" \
		${5:+"$5"} ${6:+"$6"} "while [ \"\$k\" -lt $2 ]; do" \
		"	i=\$(($4))" "	${cmds[$1]}" ${7:+"	$7"} '	k=$((k + 1))' 'done' ${8:+"$8"}
}

check() {
	echo "bench: checking what each row writes" >&2
	local tails floors got want r b
	tails=$(for ((i = 1; i <= 72; i++)); do printf '%s\n' "${short:i-1}"; done)
	floors=$(for ((i = 1; i <= 72; i++)); do printf '%s\n' "${short:1}"; done)
	for ((r = 0; r < nrows; r++)); do
		[ -z "${skip[$r]}" ] || continue
		case ${writes[$r]} in
		tail | REPLY) want=$tails ;;
		floor) want=$floors ;;
		none) want="" ;;
		*) fail "row ${names[$r]}: writes ${writes[$r]}?" ;;
		esac
		got=$("${fixed[@]}" "${shells[$r]}" "$out/loop/$r.check.sh" </dev/null) ||
			fail "${names[$r]} (${shells[$r]}) failed"
		[ "$got" = "$want" ] || fail "${names[$r]} (${shells[$r]}) writes other bytes than it should"
		[[ " ${inprocess[*]} " = *" $r "* ]] || continue
		for ((b = 1; b < ${#bash_cmds[@]}; b++)); do
			got=$("${fixed[@]}" "${bash_cmds[$b]}" "$out/loop/bash-$b/$r.check.sh" </dev/null) ||
				fail "${names[$r]} (${bash_names[$b]}) failed"
			[ "$got" = "$want" ] || fail "${names[$r]} (${bash_names[$b]}) writes other bytes than it should"
		done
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
# case; a bash row's whole loop on each case of the grid, its start-up and
# the builtin's loading included, which the loop alone has too. As many
# at a time as there are CPUs: a count does not move with load. And the
# size of each executable, stripped.
instructions() {
	echo "bench: instructions" >&2
	local valgrind=/usr/bin/valgrind.bin c r cpus
	[ -x "$valgrind" ] || valgrind=$(command -v valgrind)
	cpus=$(nproc)
	rm -rf "$out/callgrind"
	mkdir -p "$out/callgrind"
	for c in "${cases[@]}"; do
		for r in "${one[@]}"; do
			callgrind "${c%:*}.$r" run "$r" "$c"
		done
	done
	local b k
	for b in "${!bash_cmds[@]}"; do
		for c in "${grid[@]}"; do
			for r in "${inprocess[@]}"; do
				callgrind "bash-$b.${c/:/.}.$r" run_bash "${bash_cmds[$b]}" \
					"$out/loop/bash-$b/$r.${c/:/.}.sh"
			done
		done
	done
	zsh_instructions
	wait
	declare -gA instr own
	for c in "$out"/callgrind/*.out; do
		c=${c##*/}
		instr[${c%.out}]=$(sed -n 's/^summary: //p' "$out/callgrind/$c")
		[ -n "${instr[${c%.out}]}" ] || fail "callgrind counted nothing for ${c%.out}"
	done
	# The builtin's own instructions in each loop of the grid, its loading
	# in every row included, as is the loop alone's.
	for b in "${!bash_cmds[@]}"; do
		[ -f "${bash_loadables[$b]}" ] || continue
		for c in "${grid[@]}"; do
			for r in "${inprocess[@]}"; do
				k=bash-$b.${c/:/.}.$r
				own[$k]=$(own_instructions "$out/callgrind/$k.out" "${bash_loadables[$b]}" \
					"$(PATH=/usr/bin:/bin command -v "${bash_cmds[$b]}")") || fail "$k: $out/callgrind/$k.out: ${own[$k]}"
			done
		done
	done
	zsh_own
	size=()
	mkdir -p "$out/stripped"
	for r in "${one[@]}"; do
		strip -o "$out/stripped/$r" "$(program "$r")"
		size[r]=$(stat -c %s "$out/stripped/$r")
	done
}
# callgrind KEY COMMAND ARG...: runs COMMAND ARG... PREFIX..., PREFIX
# callgrind writing KEY.out, in the background once fewer than $cpus run.
callgrind() {
	local key=$1 cmd=$2
	shift 2
	while [ "$(jobs -rp | wc -l)" -ge "$cpus" ]; do wait -n || :; done
	"$cmd" "$@" "$valgrind" --tool=callgrind --callgrind-out-file="$out/callgrind/$key.out" \
		>/dev/null 2>"$out/callgrind/$key.log" </dev/null &
}
run_bash() { # run_bash BASH SCRIPT PREFIX...
	local bash=$1 script=$2
	shift 2
	"${fixed[@]}" "$@" "$bash" "$script"
}
# own_instructions FILE LOADABLE BASH: in callgrind's FILE, the
# instructions of the builtin's own code, LOADABLE's functions' self
# costs, and of the calls it makes into the C library, the inclusive
# costs of its calls into any object but its own and BASH's; the bash
# functions it calls are bash's share. A call's cost is the line after
# its calls=; a called object (cob=) not named is the caller's. The
# builtin reaches bash's functions, its weak references, through stubs
# that callgrind finds in no object, "???": a stub it calls counts as its
# own code, but for the calls the stub makes into BASH. The file is read
# twice: first for the stubs' costs, then for the builtin's.
own_instructions() {
	local obj shell
	obj=$(realpath "$2") shell=$(realpath "$3")
	# shellcheck disable=SC2016 # awk's program
	awk -v obj="$obj" -v shell="$shell" '
		function name(s, kind,   id) { # (ID) NAME defines ID, (ID) names it
			if (s !~ /^\(/)
				return s
			id = s
			sub(/\).*/, "", id)
			if (s ~ /^\([0-9]+\) /) {
				sub(/^\([0-9]+\) /, "", s)
				names[kind, id] = s
			}
			return names[kind, id]
		}
		FNR == 1 { pass++; ob = cob = fn = cfn = ""; call = 0 }
		/^ob=/ { ob = name(substr($0, 4), "ob"); cob = ob; seen[ob]; next }
		/^fn=/ { fn = name(substr($0, 4), "fn"); cob = ob; next }
		/^cob=/ { cob = name(substr($0, 5), "ob"); seen[cob]; next }
		/^cfn=/ { cfn = name(substr($0, 5), "fn"); next }
		/^calls=/ { call = 1; next }
		/^[0-9+*-]/ {
			if (pass == 1 && ob == "???" && (!call || (cob != shell && cob != "???")))
				stub[fn] += $2
			if (pass == 2 && ob == obj && (!call || (cob != obj && cob != shell && cob != "???")))
				n += $2
			if (pass == 2 && ob == obj && call && cob == "???")
				stubs[cfn]
			if (call)
				cob = ob
			call = 0
		}
		END {
			for (f in stubs)
				n += stub[f]
			if (!(obj in seen) || !(shell in seen))
				printf "no %s or no %s\n", obj, shell
			else
				printf "%d\n", n
			exit !(obj in seen) || !(shell in seen)
		}' "$1" "$1"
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
		quiet "$log" hyperfine --shell="${fixed[*]} dash" --style basic --runs 1 \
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
				fail "${names[$r]} (bash) failed"
			read -r t0 t1 <<<"$clock"
			[ -n "$t1" ] || fail "${names[$r]} (bash) gave no time"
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
own_puts() { # own_puts ROW: sets p to the puts on ROW's own C library, linked as ROW is
	local r
	case ${names[$1]} in
	'glibc static' | 'puts static') row 'puts static' ;;
	'musl static' | 'puts musl') row 'puts musl' ;;
	*) row puts ;;
	esac
	p=$r
}
loop_of() { # loop_of ROW: sets l to the bash loop alone in ROW's locale
	local x
	for ((x = 0; x < nrows; x++)); do
		[ "${cmds[$x]}" = : ] && [ "${shells[$x]}" = bash ] &&
			[ "${locales[$x]}" = "${locales[$1]}" ] && l=$x && return
	done
	fail "no bash loop alone for ${names[$1]}"
}
# A row's times per call are in $out/SHELL.txt, SHELL its shell's.
per_call() { awk -v r="$1" '$2 == r { print $3 }' "$out/${shells[$1]}.txt"; }
per_round() { # per_round ROW REF: each round's ROW per call / REF's, one a line
	awk -v a="$1" -v b="$2" '$2 == a { x[$1] = $3 } $2 == b { y[$1] = $3 }
		END { for (n in x) if (n in y && y[n] > 0) printf "%.4f\n", x[n] / y[n] }' "$out/dash.txt"
}
ratios() { # ratios ROW REF: the median over rounds of ROW / REF, and their lowest-highest
	printf '%s %s' "$(per_round "$1" "$2" | median | fmt 3)" "$(per_round "$1" "$2" | spread 2)"
}
# net_round ROW REF: each bash round's ROW per call / REF's, each net of
# the loop alone in its locale, one a line; a round where REF came out
# no slower than the loop alone is left out.
net_round() {
	local l la
	loop_of "$1" && la=$l
	loop_of "$2"
	awk -v a="$1" -v b="$2" -v la="$la" -v lb="$l" '{ t[$1 " " $2] = $3; n[$1] }
		END { for (k in n) { y = t[k " " b] - t[k " " lb]
			if (y > 0) printf "%.4f\n", (t[k " " a] - t[k " " la]) / y } }' "$out/bash.txt"
}
nets() { # nets ROW REF: the median of net_round and its lowest-highest
	printf '%s %s' "$(net_round "$1" "$2" | median | fmt 3)" "$(net_round "$1" "$2" | spread 2)"
}
net_us() { # net_us ROW: each bash round's ROW per call less its loop alone's
	local l
	loop_of "$1"
	awk -v a="$1" -v l="$l" '$2 == a { x[$1] = $3 } $2 == l { y[$1] = $3 }
		END { for (n in x) printf "%.4f\n", x[n] - y[n] }' "$out/bash.txt"
}
grid_net() { # grid_net ROW CASE [BASH]: ROW's instructions a call in CASE's loop, net of the loop alone
	local l k=bash-${3:-0}.${2/:/.}
	loop_of "$1"
	awk -v a="${instr[$k.$1]}" -v b="${instr[$k.$l]}" -v c="$(counted "$2")" \
		'BEGIN { printf "%.0f", (a - b) / c }'
}
own_net() { # own_net ROW CASE [BASH]: the builtin's own instructions a call in ROW's loop, net of the loop alone
	local l k=bash-${3:-0}.${2/:/.}
	loop_of "$1"
	awk -v a="${own[$k.$1]}" -v b="${own[$k.$l]}" -v c="$(counted "$2")" \
		'BEGIN { printf "%.0f", (a - b) / c }'
}
bash_net() { # bash_net ROW CASE [BASH]: bash's share of ROW's net instructions a call, all but the builtin's own
	echo $(($(grid_net "$@") - $(own_net "$@")))
}
# grid_span ROW REF [BASH]: ROW's net instructions over REF's on each case
# of the grid, as "LOW HIGH WHERE-LOW WHERE-HIGH", each WHERE L:P.
grid_span() {
	local c
	for c in "${grid[@]}"; do
		printf '%s %s\n' "$(ratio "$(grid_net "$1" "$c" "${3:-0}")" "$(grid_net "$2" "$c" "${3:-0}")")" "$c"
	done | sort -g | awk 'NR == 1 { lo = $1; wl = $2 } { hi = $1; wh = $2 } END { print lo, hi, wl, wh }'
}
# The per-byte figures of the bash rows: what the longest text adds over
# the shortest at the same place, its first, middle or last byte, per
# byte it adds.
pairs=(72:1/65536:1 72:36/65536:32768 72:72/65536:65536)
# highest FIGURE ROW [BASH]: the highest over the grid's 72-byte cases of
# FIGURE (own_net, bash_net) a call, and the highest per byte over pairs,
# as "CALL PER-BYTE".
highest() {
	local c p from to call="" byte=""
	for c in "${grid[@]}"; do
		[ "${c%:*}" = 72 ] && call+="$("$1" "$2" "$c" "${3:-0}")"$'\n'
	done
	for p in "${pairs[@]}"; do
		from=${p%/*} to=${p#*/}
		byte+=$(awk -v a="$("$1" "$2" "$from" "${3:-0}")" -v b="$("$1" "$2" "$to" "${3:-0}")" \
			-v n="$((${to%:*} - ${from%:*}))" 'BEGIN { printf "%.4f\n", (b - a) / n }')$'\n'
	done
	printf '%s %s\n' "$(sort -g <<<"$call" | tail -n 1)" "$(sort -g <<<"$byte" | tail -n 1)"
}
where() { # where L:P: the case in words
	local l=${1%:*} p=${1#*:} at=middle
	[ "$p" = 1 ] && at=first
	[ "$p" = "$l" ] && at=last
	printf '%d bytes, at its %s byte' "$l" "$at"
}

tables() {
	local model
	model=$(sed -n 's/^model name[^:]*: //p' /proc/cpuinfo)
	commit=$(git rev-parse HEAD 2>/dev/null || echo unknown)
	printf '\nbench: %s, commit %s%s\n' "$started" "$commit" \
		"$([ -z "$(git status --porcelain 2>/dev/null)" ] || echo ', with changes')"
	cpus="$(nproc) of $(nproc --all) CPUs"
	printf 'Linux %s, %s, %s, load %s at the start;\n' "$(uname -r)" \
		"${model%%$'\n'*}" "$cpus" "$load"
	printf '%s, c++ %s, %s, %s, bash %s\n' "$(ldd --version | sed -n '1s/^ldd //p')" \
		"$(c++ -dumpfullversion)" "$(valgrind --version)" "$(hyperfine --version)" \
		"${BASH_VERSION%%(*}"
	printf "\nrows: \$builds is %s; bash/C is bash with LC_ALL=C set before the loop; %s\n" \
		"$builds" "$bash_functions"
	local r p line
	for ((r = 0; r < nrows; r++)); do
		printf '  %-17s %-6s %s\n' "${names[$r]}" "${shells[$r]}${locales[$r]}" "${cmds[$r]}"
	done

	local puts floor default
	row puts && puts=$r
	row floor && floor=$r
	row default && default=$r
	printf '\none call: instructions (callgrind); x puts: over those of the puts on the same\n'
	printf 'C library, linked the same way; the stripped size of the executable, bytes;\n'
	printf 'per byte: the instructions the long text adds over hello, per byte it adds\n'
	line='%-15s %9s %7s %8s | %9s %8s | %9s %8s\n'
	printf '%-15s %-26s | %-18s | %s\n' "" "s=hello, i=2" "s=131071 bytes, i=2" "i=131071"
	# shellcheck disable=SC2059 # the format is the table's
	printf "$line" "" instr "x puts" stripped instr "per byte" instr "per byte"
	for r in "${one[@]}"; do
		own_puts "$r"
		# shellcheck disable=SC2059
		printf "$line" "${names[$r]}" "${instr[hello.$r]}" \
			"$(ratio "${instr[hello.$r]}" "${instr[hello.$p]}")" "${size[$r]}" \
			"${instr[big.$r]}" "$(per_byte big "$r" | fmt 3)" \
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

	local btrue subst psubst c b
	row true bash && btrue=$r
	row "\${s:i-1}" bash && subst=$r
	row "REPLY=\${s:i-1}" bash && psubst=$r
	printf 'bash, 1 warm-up and %d paired rounds, only the loop timed: the median of the rounds\n' \
		"$rounds"
	printf 'and their lowest-highest; net: less the loop alone in the same round; x subst,\n'
	# shellcheck disable=SC2016 # the rows' commands as they stand
	printf 'x true: net, over those rows net in the same round, subst REPLY=${s:i-1} for a row\n'
	# shellcheck disable=SC2016
	printf 'that assigns REPLY, ${s:i-1} for the others\n'
	line='%-17s %-6s %7s  %-13s %7s  %-15s %s\n'
	# shellcheck disable=SC2059
	printf "$line" "" shell "us/call" "lowest-highest" "net" "x subst" "x true"
	for ((r = 0; r < nrows; r++)); do
		[ "${shells[$r]}" = bash ] || continue
		if [ -n "${skip[$r]}" ]; then
			printf '%-17s %-6s %s\n' "${names[$r]}" bash "${skip[$r]}"
			continue
		fi
		local ref=$subst
		[ "${writes[$r]}" = REPLY ] && ref=$psubst
		# shellcheck disable=SC2059
		printf "$line" "${names[$r]}" "bash${locales[$r]}" "$(per_call "$r" | median | fmt 1)" \
			"$(per_call "$r" | spread 1)" "$(net_us "$r" | median | fmt 1)" \
			"$(nets "$r" "$ref")" "$(nets "$r" "$btrue")"
	done

	for b in "${!bash_cmds[@]}"; do
		printf '\n%s (%s), instructions a call net of the loop alone (callgrind), in loops\n' \
			"${bash_names[$b]}" "${bash_cmds[$b]}"
		printf 'of a fixed TEXT:POSITION, %s calls up to 4096 bytes, %s beyond; own: the\n' \
			"$(counted 1:1)" "$(counted 65536:1)"
		printf "builtin's code and the C library calls it makes; bash's: the rest, the bash\n"
		printf 'functions it calls among it\n'
		printf '%-17s' ""
		printf ' %11s' "${grid[@]}"
		echo
		for r in "${inprocess[@]}"; do
			grid_row "${names[$r]}" grid_net "$r" "$b"
		done
		[ -f "${bash_loadables[$b]}" ] || continue
		for r in "${inprocess[@]}"; do
			[ -n "${calls_builtin[$r]:-}" ] || continue
			grid_row "${names[$r]}, own" own_net "$r" "$b"
			grid_row "${names[$r]}, bash's" bash_net "$r" "$b"
		done
	done
}
grid_row() { # grid_row LABEL FIGURE ROW BASH: FIGURE on each case of the grid
	local c
	printf '%-17s' "$1"
	for c in "${grid[@]}"; do printf ' %11s' "$("$2" "$3" "$c" "$4")"; done
	echo
}

# The README's figures: each call of the builtin over bash's own way in
# the same loop, in time at the 72-byte loop and in instructions over the
# grid, written to $out/readme.md for bench/record.sh, which names the run's
# file in BENCH_RUN.
readme() {
	local rounds_word="$rounds paired rounds" r row_ref label
	{
		{
			printf 'In [one run of the benchmark](%s) (%s, %s, commit %s), ' \
				"${BENCH_RUN:-bench/runs/DATE-COMMIT.md}" "${started%% *}" "$cpus" "${commit:0:12}"
			printf "in bash loops under \`LANG=C.UTF-8\`, each call net of the loop's "
			printf 'own work: time is the median of %s, with their lowest and ' "$rounds_word"
			printf 'highest, in loops of %d calls on a 72-byte TEXT, POSITION 1 to 72 ' "$calls"
			printf 'in turn; instructions (callgrind) are the lowest and the highest '
			printf 'over TEXTs of 72, 4096 and 65536 bytes, each at its first, middle '
			printf 'and last byte:\n'
		} | command fmt -w 72
		echo
		printf '| call | as a ratio to | time | instructions |\n| --- | --- | --- | --- |\n'
		while IFS='|' read -r label row_ref; do
			readme_row "$label" "${row_ref%%;*}" "${row_ref#*;}"
		done <<'ROWS'
the builtin, `tailat "$s" "$i"`|builtin;${s:i-1};`printf '%s\n' "${s:i-1}"`
`tailat -v REPLY "$s" "$i"`, the tail assigned to `REPLY`|tailat -v;REPLY=${s:i-1};`REPLY=${s:i-1}`
`tailat -v REPLY "$s" "$i"`|tailat -v;REPLY=${s:i-1}, C;`REPLY=${s:i-1}` in a script under `LC_ALL=C`
`tailat -v REPLY "$s" "$i"`|tailat -v;local LC_ALL=C;`f "$s" "$i"`, with `f() { local LC_ALL=C; REPLY=${1:$2-1}; }`
the command, `"$tailat" "$s" "$i"`, started for each call: a fork's cost|default;${s:i-1};`printf '%s\n' "${s:i-1}"`
ROWS
	} >"$out/readme.md"
}
ratio_fmt() { awk -v v="$1" 'BEGIN { printf "%.*f", (v < 10 && v > -10 ? 2 : 0), v }'; }
readme_row() { # readme_row LABEL ROW REF-ROW: one row of the README's table
	local label=$1 ref=${3#*;} a b r lo hi wl wh time count=-
	row "$2" bash && a=$r
	row "${3%%;*}" bash && b=$r
	if [ -n "${skip[$a]}${skip[$b]}" ]; then
		time=skipped
	else
		# shellcheck disable=SC2046 # three words
		set -- "$(net_round "$a" "$b" | median)" $(net_round "$a" "$b" | sort -g | sed -n '1p;$p')
		time="$(ratio_fmt "$1") ($(ratio_fmt "$2") to $(ratio_fmt "$3"))"
		if [[ " ${inprocess[*]} " = *" $a "* ]]; then
			read -r lo hi wl wh <<<"$(grid_span "$a" "$b")"
			count="$(ratio_fmt "$lo") ($(where "$wl")) to $(ratio_fmt "$hi") ($(where "$wh"))"
		fi
	fi
	printf '| %s | %s | %s | %s |\n' "$label" "$ref" "$time" "$count"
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
stripped_ratio() { # stripped_ratio ROW REF: ROW's stripped size / REF's
	local a b
	row "$1" && a=$r
	row "$2" && b=$r
	ratio "${size[$a]}" "${size[$b]}"
}
bash_rows() { # bash_rows ROW REF: sets a and b to their indexes, why to a reason to skip
	row "$1" bash && a=$r
	row "$2" bash && b=$r
	why=${skip[$a]:-${skip[$b]}}
}
bash_ratio() { # bash_ratio ROW REF: the median over rounds of ROW's time / REF's, net of the loop
	local a b why
	bash_rows "$1" "$2"
	if [ -n "$why" ]; then
		printf '%s' "$why"
	else
		net_round "$a" "$b" | median | fmt 3
	fi
}
grid_high() { # grid_high ROW REF [BASH]: the highest over the grid of ROW's net instructions / REF's
	local a b why lo hi
	bash_rows "$1" "$2"
	if [ -n "$why" ]; then
		printf '%s' "$why"
	else
		read -r lo hi _ <<<"$(grid_span "$a" "$b" "${3:-0}")"
		printf '%s' "$hi"
	fi
}
# own_high call|byte ROW [BASH]: the highest over the grid of the
# builtin's own instructions a call in ROW, at 72 bytes, or per byte over
# puts's per byte (the C library's strlen, as the builtin's one pass over
# TEXT is); bash_high call|byte ROW [BASH]: bash's share of the call, at
# 72 bytes or per byte, in instructions.
own_high() { builtin_high own_net "$@"; }
bash_high() { builtin_high bash_net "$@"; }
builtin_high() {
	local a b why call byte
	bash_rows "$3" "$3"
	if [ -n "$why" ]; then
		printf '%s' "$why"
		return
	fi
	read -r call byte <<<"$(highest "$1" "$a" "${4:-0}")"
	case $1.$2 in
	*.call) printf '%s' "$call" ;;
	own_net.byte) row puts && ratio "$byte" "$(per_byte big "$r")" ;;
	*) fmt 3 <<<"$byte" ;;
	esac
}

# targets HEADING: the targets that follow; target KIND LABEL VALUE
# [LIMIT]: met when VALUE <= LIMIT. KIND is fixed (judged in every run),
# noisy (judged in a full run only) or shown (never judged, no LIMIT).
missed=0
targets() { printf '\ntargets: %s\n' "$1"; }
target() {
	local verdict=met
	if [ "${3#skipped}" != "$3" ]; then
		printf '  %-60s %s\n' "$2" "$3"
		return
	elif [ "$1" = shown ]; then
		printf '  %-60s %9s\n' "$2" "$3"
		return
	elif [ "$1" = noisy ] && [ "$quick" = 1 ]; then
		verdict="not judged (--quick)"
	elif ! awk -v v="$3" -v m="$4" 'BEGIN { exit !(v + 0 <= m + 0) }'; then
		verdict=MISSED missed=1
	fi
	printf '  %-60s %9s <= %-7s %s\n' "$2" "$3" "$4" "$verdict"
}
finish() {
	printf '\n(%s; load %s at the end; took %d s)\n' \
		"$([ "$quick" = 1 ] && echo --quick || echo full run)" \
		"$(cut -d' ' -f1-3 /proc/loadavg)" $((SECONDS - start))
	exit "$missed"
}

# The zsh rows: the module's builtin beside zsh's own print of
# ${s[i,-1]}, in zsh's own process, under each of zsh's settings: its
# default options, where ${s[i,-1]} counts characters (the text is
# ASCII), and setopt nomultibyte, where it counts bytes. zsh_rows reads
# their table, NAME;WRITES;COMMAND a line, as rows reads the others'.
zsh_settings=("" "setopt nomultibyte") zsh_labels=("zsh" "zsh, nomultibyte")
zsh_rows() {
	znames=() zwrites=() zcmds=()
	local name what cmd
	while IFS=';' read -r name what cmd; do
		[ "${name#\#}" = "$name" ] || continue
		znames+=("$(trim "$name")") zwrites+=("$(trim "$what")") zcmds+=("$cmd")
	done
	znrows=${#znames[@]}
}
zrow() { # zrow NAME: sets zr to the index of that zsh row
	for ((zr = 0; zr < znrows; zr++)); do
		[ "${znames[$zr]}" = "$1" ] && return
	done
	fail "no zsh row $1"
}
# The grid of the zsh rows' instructions: the bash rows' in a full run;
# with --quick, where CI runs it on two CPUs, the last byte of the
# shortest text and of the longest: the most the module's own work a call
# comes to, the one pair a figure per byte needs, and where the module
# comes closest to print.
zsh_grid() {
	if [ "$quick" = 1 ]; then
		zgrid=(72:72 65536:65536)
	else
		zgrid=("${grid[@]}")
	fi
}

# zsh_setup: why the zsh rows are skipped, or empty; zsh's name, and the
# module that the default build made.
zsh_setup() {
	zsh_grid
	zmodule=$builds/default/zsh/tailat.so zskip="" zsh_name=""
	if ! zsh_bin=$(PATH=/usr/bin:/bin command -v zsh); then
		zskip="skipped: no zsh"
	elif [ ! -f "$zmodule" ]; then
		zskip="skipped: no zsh module headers (Debian: zsh-dev and libcap-dev), so no module was built"
	else
		# shellcheck disable=SC2016 # zsh's expansion
		zsh_name=$("${fixed[@]}" zsh -fc 'echo "zsh $ZSH_VERSION"')
	fi
}

# zsh_scripts: for each setting X and row R, the timed loop
# $out/loop/zsh-X/R.sh, its check R.check.sh and the counted loops
# R.L.P.sh on the grid, as scripts makes the bash rows'. Each loads the
# module from the default build, by a relative path as bash's rows do,
# and zsh/datetime, for the clock.
zsh_scripts() {
	[ -z "$zskip" ] || return 0
	local x r c pre show
	for x in "${!zsh_settings[@]}"; do
		mkdir -p "$out/loop/zsh-$x"
		pre="module_path=($(dirname "$zmodule") \$module_path)"$'\n'"zmodload tailat zsh/datetime || exit 1"
		[ -z "${zsh_settings[$x]}" ] || pre+=$'\n'${zsh_settings[$x]}
		for ((r = 0; r < znrows; r++)); do
			show=""
			[ "${zwrites[$r]}" = REPLY ] && show="print -r -- \"\$REPLY\""
			zsh_loop "$r" "$calls" "$short" 'k % 72 + 1' "$pre" "t0=\$EPOCHREALTIME" "" \
				"print -r -- \"\$t0 \$EPOCHREALTIME\" >&3" >"$out/loop/zsh-$x/$r.sh"
			zsh_loop "$r" 72 "$short" 'k % 72 + 1' "$pre" "" "$show" "" >"$out/loop/zsh-$x/$r.check.sh"
			for c in "${zgrid[@]}"; do
				zsh_loop "$r" "$(counted "$c")" "${big:0:${c%:*}}" "${c#*:}" "$pre" "" "" "" \
					>"$out/loop/zsh-$x/$r.${c/:/.}.sh"
			done
		done
	done
}
zsh_loop() { # zsh_loop ROW COUNT TEXT POSITION BEFORE START AFTER END
	# shellcheck disable=SC2016 # the script's own expansions
	printf '%s\n' "$5" "s=$3 k=0" ${6:+"$6"} "while [ \"\$k\" -lt $2 ]; do" \
		"	i=\$(($4))" "	${zcmds[$1]}" ${7:+"	$7"} '	k=$((k + 1))' 'done' ${8:+"$8"}
}
zsh_check() {
	[ -z "$zskip" ] || return 0
	local tails want got x r
	tails=$(for ((i = 1; i <= 72; i++)); do printf '%s\n' "${short:i-1}"; done)
	for x in "${!zsh_settings[@]}"; do
		for ((r = 0; r < znrows; r++)); do
			want=$tails
			[ "${zwrites[$r]}" = none ] && want=""
			got=$("${fixed[@]}" zsh -f "$out/loop/zsh-$x/$r.check.sh" </dev/null) ||
				fail "${znames[$r]} (${zsh_labels[$x]}) failed"
			[ "$got" = "$want" ] || fail "${znames[$r]} (${zsh_labels[$x]}) writes other bytes than it should"
		done
	done
}
# zsh_instructions: starts callgrind on each counted loop, keys
# zsh-X.L.P.R, beside the others'; zsh_own, after they are done, the
# module's own instructions in each, as own_instructions has the
# builtin's in bash.
zsh_instructions() {
	[ -z "$zskip" ] || return 0
	local x c r
	for x in "${!zsh_settings[@]}"; do
		for c in "${zgrid[@]}"; do
			for ((r = 0; r < znrows; r++)); do
				callgrind "zsh-$x.${c/:/.}.$r" run_zsh "$out/loop/zsh-$x/$r.${c/:/.}.sh"
			done
		done
	done
}
run_zsh() { # run_zsh SCRIPT PREFIX...
	local script=$1
	shift
	"${fixed[@]}" "$@" zsh -f "$script"
}
zsh_own() {
	[ -z "$zskip" ] || return 0
	local x c r k
	for x in "${!zsh_settings[@]}"; do
		for c in "${zgrid[@]}"; do
			for ((r = 0; r < znrows; r++)); do
				k=zsh-$x.${c/:/.}.$r
				own[$k]=$(own_instructions "$out/callgrind/$k.out" "$zmodule" "$zsh_bin") ||
					fail "$k: $out/callgrind/$k.out: ${own[$k]}"
			done
		done
	done
}

# The zsh loops, timed as the bash loops are, in paired rounds of every
# zsh row under every setting, by zsh's own clock: ROUND X.ROW US a line
# in $out/zsh.txt.
zsh_loops() {
	: >"$out/zsh.txt"
	[ -z "$zskip" ] || return 0
	echo "bench: zsh loops, 1 warm-up and $rounds paired rounds" >&2
	local n k x r clock t0 t1 keys=()
	for x in "${!zsh_settings[@]}"; do
		for ((r = 0; r < znrows; r++)); do keys+=("$x.$r"); done
	done
	for ((n = 0; n <= rounds; n++)); do
		for k in $(shuf -e "${keys[@]}"); do
			clock=$("${fixed[@]}" zsh -f "$out/loop/zsh-${k%.*}/${k#*.}.sh" 3>&1 </dev/null >/dev/null) ||
				fail "${znames[${k#*.}]} (${zsh_labels[${k%.*}]}) failed"
			read -r t0 t1 <<<"$clock"
			[ -n "$t1" ] || fail "${znames[${k#*.}]} (${zsh_labels[${k%.*}]}) gave no time"
			[ "$n" = 0 ] && continue
			awk -v n="$n" -v k="$k" -v a="$t0" -v b="$t1" -v c="$calls" \
				'BEGIN { printf "%d %s %.4f\n", n, k, (b - a) * 1e6 / c }'
		done >>"$out/zsh.txt"
	done
}

# The zsh figures, by setting X and row index; the loop alone is the row
# whose command is ":".
zloop_of() {
	local x
	for ((x = 0; x < znrows; x++)); do
		[ "${zcmds[$x]}" = : ] && zl=$x && return
	done
	fail "no zsh loop alone"
}
zgrid_net() { # zgrid_net X ROW CASE: ROW's instructions a call in CASE's loop, net of the loop alone
	local zl k=zsh-$1.${3/:/.}
	zloop_of
	awk -v a="${instr[$k.$2]}" -v b="${instr[$k.$zl]}" -v c="$(counted "$3")" \
		'BEGIN { printf "%.0f", (a - b) / c }'
}
zown_net() { # zown_net X ROW CASE: the module's own instructions a call, net of the loop alone
	local zl k=zsh-$1.${3/:/.}
	zloop_of
	awk -v a="${own[$k.$2]}" -v b="${own[$k.$zl]}" -v c="$(counted "$3")" \
		'BEGIN { printf "%.0f", (a - b) / c }'
}
zsh_net() { echo $(($(zgrid_net "$@") - $(zown_net "$@"))); } # zsh's share of the call
# zgrid_span X ROW REF: ROW's net instructions over REF's on each case of
# the grid, as "LOW HIGH WHERE-LOW WHERE-HIGH".
zgrid_span() {
	local c
	for c in "${zgrid[@]}"; do
		printf '%s %s\n' "$(ratio "$(zgrid_net "$1" "$2" "$c")" "$(zgrid_net "$1" "$3" "$c")")" "$c"
	done | sort -g | awk 'NR == 1 { lo = $1; wl = $2 } { hi = $1; wh = $2 } END { print lo, hi, wl, wh }'
}
# zhighest FIGURE X ROW: the highest over the 72-byte cases of FIGURE
# (zown_net, zsh_net) a call, and the highest per byte of what the longest
# text adds over the shortest at the same place, as "CALL PER-BYTE".
zhighest() {
	local c from to call="" byte=""
	for c in "${zgrid[@]}"; do
		[ "${c%:*}" = 72 ] && call+="$("$1" "$2" "$3" "$c")"$'\n'
	done
	for c in "${pairs[@]}"; do
		from=${c%/*} to=${c#*/}
		[[ " ${zgrid[*]} " = *" $from "* && " ${zgrid[*]} " = *" $to "* ]] || continue
		byte+=$(awk -v a="$("$1" "$2" "$3" "$from")" -v b="$("$1" "$2" "$3" "$to")" \
			-v n="$((${to%:*} - ${from%:*}))" 'BEGIN { printf "%.4f\n", (b - a) / n }')$'\n'
	done
	printf '%s %s\n' "$(sort -g <<<"$call" | tail -n 1)" "$(sort -g <<<"$byte" | tail -n 1)"
}
# znet_round X ROW REF: each round's ROW per call / REF's, each net of the
# loop alone under the same setting, one a line, as net_round.
znet_round() {
	local zl
	zloop_of
	awk -v a="$1.$2" -v b="$1.$3" -v l="$1.$zl" '{ t[$1 " " $2] = $3; n[$1] }
		END { for (k in n) { y = t[k " " b] - t[k " " l]
			if (y > 0) printf "%.4f\n", (t[k " " a] - t[k " " l]) / y } }' "$out/zsh.txt"
}
znet_us() { # znet_us X ROW: each round's ROW per call less the loop alone's
	local zl
	zloop_of
	awk -v a="$1.$2" -v l="$1.$zl" '$2 == a { x[$1] = $3 } $2 == l { y[$1] = $3 }
		END { for (n in x) printf "%.4f\n", x[n] - y[n] }' "$out/zsh.txt"
}
zper_call() { awk -v k="$1.$2" '$2 == k { print $3 }' "$out/zsh.txt"; }
# zref ROW: sets zr to the print row ROW is set beside, the one that
# writes what ROW writes; false for a row that writes nothing.
zref() {
	for ((zr = 0; zr < znrows; zr++)); do
		[[ ${zcmds[$zr]} = print* && ${zwrites[$zr]} = "${zwrites[$1]}" ]] && return
	done
	[ "${zwrites[$1]}" = none ] && return 1
	fail "no print row beside ${znames[$1]}"
}
zmodule_row() { [[ ${zcmds[$1]} = tailat* ]]; } # zmodule_row ROW: whether ROW calls the module

zsh_tables() {
	local x r c line by
	printf '\nzsh rows, in zsh -f, where tailat is the module (zmodload tailat from %s):\n' \
		"$(dirname "$zmodule")"
	for ((r = 0; r < znrows; r++)); do
		printf '  %-17s %s\n' "${znames[$r]}" "${zcmds[$r]}"
	done
	if [ -n "$zskip" ]; then
		printf 'zsh rows %s\n' "$zskip"
		return
	fi
	printf 'zsh, 1 warm-up and %d paired rounds, only the loop timed: the median of the rounds\n' \
		"$rounds"
	printf 'and their lowest-highest; net: less the loop alone in the same round and setting;\n'
	printf 'x print: net, over the print row that writes the same, net in the same round\n'
	line='%-17s %-17s %7s  %-13s %7s  %s\n'
	# shellcheck disable=SC2059 # the format is the table's
	printf "$line" "" setting "us/call" "lowest-highest" "net" "x print"
	for x in "${!zsh_settings[@]}"; do
		for ((r = 0; r < znrows; r++)); do
			by=-
			zref "$r" && by="$(znet_round "$x" "$r" "$zr" | median | fmt 3) $(znet_round "$x" "$r" "$zr" | spread 2)"
			# shellcheck disable=SC2059
			printf "$line" "${znames[$r]}" "${zsh_labels[$x]}" "$(zper_call "$x" "$r" | median | fmt 1)" \
				"$(zper_call "$x" "$r" | spread 1)" "$(znet_us "$x" "$r" | median | fmt 1)" "$by"
		done
	done
	for x in "${!zsh_settings[@]}"; do
		printf '\n%s under %s: instructions a call net of the loop alone\n' \
			"$zsh_name" "${zsh_settings[$x]:-its default options}"
		printf '(callgrind), in loops of a fixed TEXT:POSITION, %s calls up to 4096 bytes,\n' \
			"$(counted 1:1)"
		printf "%s beyond; own: the module's code and the C library calls it makes; zsh's:\n" \
			"$(counted 65536:1)"
		printf 'the rest, the zsh functions it calls among it\n'
		printf '%-17s' ""
		printf ' %11s' "${zgrid[@]}"
		echo
		for ((r = 0; r < znrows; r++)); do
			zgrid_row "${znames[$r]}" zgrid_net "$x" "$r"
		done
		for ((r = 0; r < znrows; r++)); do
			zmodule_row "$r" || continue
			zgrid_row "${znames[$r]}, own" zown_net "$x" "$r"
			zgrid_row "${znames[$r]}, zsh's" zsh_net "$x" "$r"
		done
	done
}
zgrid_row() { # zgrid_row LABEL FIGURE X ROW: FIGURE on each case of the grid
	local c
	printf '%-17s' "$1"
	for c in "${zgrid[@]}"; do printf ' %11s' "$("$2" "$3" "$4" "$c")"; done
	echo
}

# The README's figures of the module: each call over zsh's own print in
# the same loop, appended to $out/readme.md.
# shellcheck disable=SC2016 # the backquotes are Markdown's
zsh_readme() {
	local x r lo hi wl wh time count
	{
		echo
		{
			printf 'In zsh loops of the same run (%s, `zsh -f`, `LANG=C.UTF-8`), ' "${zsh_name:-no zsh}"
			printf 'measured as the bash loops are, the module `zmodload tailat` '
			printf "beside zsh's own \`print\`, under zsh's default options and under "
			printf '`setopt nomultibyte`:\n'
		} | command fmt -w 72
		echo
		printf '| call | as a ratio to | setting | time | instructions |\n| --- | --- | --- | --- | --- |\n'
		for x in "${!zsh_settings[@]}"; do
			for ((r = 0; r < znrows; r++)); do
				zmodule_row "$r" || continue
				zref "$r"
				count=- time=skipped
				if [ -z "$zskip" ]; then
					# shellcheck disable=SC2046 # three words
					set -- "$(znet_round "$x" "$r" "$zr" | median)" \
						$(znet_round "$x" "$r" "$zr" | sort -g | sed -n '1p;$p')
					time="$(ratio_fmt "$1") ($(ratio_fmt "$2") to $(ratio_fmt "$3"))"
					read -r lo hi wl wh <<<"$(zgrid_span "$x" "$r" "$zr")"
					count="$(ratio_fmt "$lo") ($(where "$wl")) to $(ratio_fmt "$hi") ($(where "$wh"))"
				fi
				printf '| `%s` | `%s` | %s | %s | %s |\n' "${zcmds[$r]}" "${zcmds[$zr]}" \
					"${zsh_settings[$x]:-default options}" "$time" "$count"
			done
		done
	} >>"$out/readme.md"
}

# The values that the zsh targets judge, under setting X, or why none.
zgrid_high() { # zgrid_high X ROW REF: the highest over the grid of ROW's net instructions / REF's
	local lo hi a
	[ -z "$zskip" ] || {
		printf '%s' "$zskip"
		return
	}
	zrow "$2" && a=$zr
	zrow "$3"
	read -r lo hi _ <<<"$(zgrid_span "$1" "$a" "$zr")"
	printf '%s' "$hi"
}
# zown_high call|byte X ROW: the module's own instructions, the highest
# a call at 72 bytes or per byte over puts's per byte; zzsh_high: zsh's
# share, a call or per byte.
zown_high() { zfigure_high zown_net "$@"; }
zzsh_high() { zfigure_high zsh_net "$@"; }
zfigure_high() {
	local call byte
	[ -z "$zskip" ] || {
		printf '%s' "$zskip"
		return
	}
	zrow "$4"
	read -r call byte <<<"$(zhighest "$1" "$3" "$zr")"
	case $1.$2 in
	*.call) printf '%s' "$call" ;;
	zown_net.byte) row puts && ratio "$byte" "$(per_byte big "$r")" ;;
	*) fmt 3 <<<"$byte" ;;
	esac
}
zsh_time() { # zsh_time X ROW REF: the median over rounds of ROW's time / REF's, net of the loop
	local a
	[ -z "$zskip" ] || {
		printf '%s' "$zskip"
		return
	}
	zrow "$2" && a=$zr
	zrow "$3"
	znet_round "$1" "$a" "$zr" | median | fmt 3
}
