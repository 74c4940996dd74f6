#!/usr/bin/env bash
# SPDX-License-Identifier: ISC
#
# Usage: bench/run.sh [RUNS]    (RUNS: hyperfine runs a row and round, 100)
#
# Builds tailat three ways (default: hardened, dynamic, PIE; glibc static;
# musl static) and a floor, the least program that does tailat's job
# (bench/floor.cpp), then measures each beside /bin/true, cut and tail on
# two texts, `hello` and BIG (131071 bytes, the longest single argument
# Linux takes):
#
#   instructions  callgrind, the whole process from its first instruction,
#                 split at main and at exit into start-up, main and exit
#   wall          hyperfine -N median, all rows of a text in one hyperfine
#                 run, RUNS runs each, repeated BENCH_ROUNDS times
#   peak, private VmHWM and RssAnon at the process's exit (bench/exit-stat),
#                 the median of BENCH_MEMRUNS runs
#   stripped      the size of a stripped copy of the executable
#
# Every row is also given as a ratio to the floor, and the targets are shown
# as met or MISSED. Nothing is asserted and CI does not run it.
#
# Environment: BENCH_ROUNDS (15), BENCH_MEMRUNS (51), and BENCH_STEPS=1 to
# also count the hello rows' instructions natively by single-stepping them,
# which takes about 100 us an instruction here.
set -euo pipefail
cd "$(dirname "$0")/.."
runs=${1:-100}
rounds=${BENCH_ROUNDS:-15}
memruns=${BENCH_MEMRUNS:-51}
steps=${BENCH_STEPS:-0}
start=$SECONDS

if [ "$(uname -sm)" != "Linux x86_64" ]; then
	echo "bench: the floor is x86-64 Linux only" >&2
	exit 2
fi
for tool in cmake g++ strip valgrind hyperfine cut tail; do
	command -v "$tool" >/dev/null || {
		echo "bench: needs $tool" >&2
		exit 2
	}
done

# Every measured command runs in this environment and no other: glibc's
# start-up costs some 500 instructions an environment variable, and cut and
# tail load the locale that LANG names.
fixed=(env -i PATH=/usr/bin:/bin LANG=C.UTF-8)
# Debian's valgrind is a shell script that adds LD_LIBRARY_PATH, PWD and two
# more variables before it runs valgrind.bin; run that directly. valgrind
# itself still adds LD_PRELOAD=.../vgpreload_core-amd64-linux.so.
vg=/usr/bin/valgrind.bin
[ -x "$vg" ] || vg=$(command -v valgrind)

out=build-bench
mkdir -p "$out"
log=$out/build.log
: >"$log"
quiet() { # quiet COMMAND...: runs it with its output in $log, shown if it fails
	"$@" >>"$log" 2>&1 || {
		cat "$log" >&2
		exit 1
	}
}
echo "bench: building into $out/" >&2
quiet cmake -S . -B "$out/default" -DCMAKE_BUILD_TYPE=Release
quiet cmake -S . -B "$out/static" -DCMAKE_BUILD_TYPE=Release -DTAILAT_STATIC=ON
# A toolchain file counts only when the build tree is first configured.
musl=(-DCMAKE_TOOLCHAIN_FILE=cmake/x86_64-linux-musl.cmake)
[ -f "$out/musl/CMakeCache.txt" ] && musl=()
quiet cmake -S . -B "$out/musl" "${musl[@]}" -DCMAKE_BUILD_TYPE=Release -DTAILAT_STATIC=ON
for b in default static musl; do
	quiet cmake --build "$out/$b"
done
g++ -O2 -static -nostdlib -ffreestanding -fno-pie -no-pie -fno-stack-protector \
	-fno-exceptions -fno-asynchronous-unwind-tables -fno-tree-loop-distribute-patterns \
	-Wl,--build-id=none -Wl,-z,noseparate-code bench/floor.cpp -o "$out/floor"
g++ -O2 bench/exit-stat.cpp -o "$out/exit-stat"

big=$(awk 'BEGIN { while (length(t) < 131071) t = t "abcdefghijklmnopqrstuvwxyz0123456789"
	printf "%s", substr(t, 1, 131071) }')
printf %s hello >"$out/hello.txt"
printf %s "$big" >"$out/big.txt"

names=("default" "glibc static" "musl static" "floor" "/bin/true" "cut -b 2- FILE" "tail -c +2 FILE")
progs=("$out/default/tailat" "$out/static/tailat" "$out/musl/tailat" "$out/floor" /bin/true
	"$(command -v cut)" "$(command -v tail)")
nrows=${#names[@]}
floor=3 true=4
# cmdline ROW TEXT FILE: sets cmd to row ROW's command line. /bin/true gets
# tailat's arguments, so that its stack holds the same text.
cmdline() {
	case $1 in
	5) cmd=("${progs[5]}" -b 2- "$3") ;;
	6) cmd=("${progs[6]}" -c +2 "$3") ;;
	*) cmd=("${progs[$1]}" "$2" 2) ;;
	esac
}

# Sizes of a stripped copy.
size=()
mkdir -p "$out/stripped"
for i in "${!progs[@]}"; do
	strip -o "$out/stripped/$i" "${progs[$i]}"
	size+=("$(stat -c %s "$out/stripped/$i")")
done

ratio() {
	awk -v a="$1" -v b="$2" 'BEGIN { r = a / b; f = r < 9.995 ? "%.3f" : r < 999.5 ? "%.1f" : "%.0f"; printf f, r }'
}
median() { sort -n | awk '{ v[NR] = $1 } END { print v[int((NR + 1) / 2)] }'; }

# The exclusive instructions of each object in a callgrind file, one
# "COUNT OBJECT" a line. A cost line after calls= is the callee's inclusive
# cost, not the caller's own.
objects() {
	awk '/^c?ob=/ {
		v = substr($0, index($0, "=") + 1)
		if (match(v, /^\([0-9]+\)/)) {
			id = substr(v, 2, RLENGTH - 2)
			if (length(v) > RLENGTH)
				name[id] = substr(v, RLENGTH + 2)
			v = name[id]
		}
		if ($0 ~ /^ob=/)
			ob = v
		next
	}
	/^calls=/ { call = 1; next }
	/^[0-9+*-]/ { if (call) call = 0; else cost[ob] += $2 }
	END { for (o in cost) print cost[o], o }' "$1"
}
summary() { # the instructions in a callgrind file, 0 for none
	if [ -f "$1" ]; then sed -n 's/^summary: //p' "$1"; else echo 0; fi
}

# measure TEXTNAME TEXT FILE WALLTEXT WALLFILE: fills the per-row arrays.
measure() {
	local label=$1 text=$2 file=$3 wtext=$4 wfile=$5 i r
	instr=() before=() loader=() preload=() inmain=() atexit=() peak=() priv=() wall=() wtrue=() wfloor=()
	wspread=()
	echo "bench: $label: callgrind" >&2
	for ((i = 0; i < nrows; i++)); do
		cmdline "$i" "$text" "$file"
		local cg=$out/cg.$label.$i
		rm -f "$cg" "$cg".*
		# Dumped before main and before exit, into $cg.1, $cg.2 and last $cg:
		# each dump belongs to the phase that the dump before it began. A
		# program without the symbol (the floor, stripped ones) is not split.
		"${fixed[@]}" "$vg" --tool=callgrind --dump-before=main --dump-before=exit \
			--callgrind-out-file="$cg" "${cmd[@]}" >/dev/null 2>>"$out/callgrind.log"
		local f c dl dp phase=start total=0 s=0 m=- e=- l=0 p=0
		for f in "$cg".[0-9] "$cg"; do
			[ -f "$f" ] || continue
			c=$(summary "$f")
			total=$((total + c))
			case $phase in
			start)
				s=$((s + c))
				read -r dl dp < <(objects "$f" | awk '$2 ~ /\/ld-linux[^\/]*$/ { l += $1 }
					$2 ~ /vgpreload/ { p += $1 } END { print l + 0, p + 0 }')
				l=$((l + dl)) p=$((p + dp))
				;;
			main) m=$((${m/-/0} + c)) ;;
			exit) e=$((${e/-/0} + c)) ;;
			esac
			case $(sed -n 's/^desc: Trigger: //p' "$f") in
			--dump-before=main) phase="main" ;;
			--dump-before=exit) phase="exit" ;;
			esac
		done
		instr+=("$total") before+=("$s") loader+=("$l") preload+=("$p") inmain+=("$m") atexit+=("$e")
	done

	echo "bench: $label: memory, $memruns runs a row" >&2
	for ((i = 0; i < nrows; i++)); do
		cmdline "$i" "$text" "$file"
		local m
		m=$(for ((r = 0; r < memruns; r++)); do "${fixed[@]}" "$out/exit-stat" "${cmd[@]}"; done)
		peak+=("$(awk '{ print $1 }' <<<"$m" | median)")
		priv+=("$(awk '{ print $2 }' <<<"$m" | median)")
	done

	# One hyperfine run a round takes every row of this text, so that the
	# ratios compare times taken under the same load.
	echo "bench: $label: wall, $rounds rounds of $runs runs a row" >&2
	local -a med=()
	for ((r = 0; r < rounds; r++)); do
		local -a hf=()
		for ((i = 0; i < nrows; i++)); do
			cmdline "$i" "$wtext" "$wfile"
			hf+=(-n "${names[$i]}" "${cmd[*]}")
		done
		"${fixed[@]}" hyperfine -N --warmup 5 --runs "$runs" --style none \
			--export-csv "$out/wall.$label.$r.csv" "${hf[@]}" >/dev/null 2>>"$out/hyperfine.log"
		# command,mean,stddev,median,...: the median, in seconds.
		mapfile -t med < <(tail -n +2 "$out/wall.$label.$r.csv" | awk -F, '{ print $4 }')
		for ((i = 0; i < nrows; i++)); do
			echo "$i ${med[$i]} $(ratio "${med[$i]}" "${med[$true]}") $(ratio "${med[$i]}" "${med[$floor]}")"
		done
	done >"$out/wall.$label.txt"
	for ((i = 0; i < nrows; i++)); do
		wall+=("$(awk -v i="$i" '$1 == i { print $2 * 1e6 }' "$out/wall.$label.txt" | median)")
		wtrue+=("$(awk -v i="$i" '$1 == i { print $3 }' "$out/wall.$label.txt" | median)")
		wfloor+=("$(awk -v i="$i" '$1 == i { print $4 }' "$out/wall.$label.txt" | median)")
		wspread+=("$(awk -v i="$i" '$1 == i { print $4 }' "$out/wall.$label.txt" | sort -n |
			sed -n '1p;$p' | paste -sd-)")
	done
	wrange=${wspread[2]}
}

# report TEXTNAME: the table of the last measure.
report() {
	printf '\n%s\n' "$1"
	printf '%-16s %9s %7s %7s | %6s %6s %6s | %5s %6s | %5s %6s | %7s %6s\n' \
		"" instr "x true" "x floor" "wall" "x true" "x floor" "peak" "x floor" \
		"priv" "x floor" "size" "x floor"
	printf '%-16s %9s %7s %7s | %6s %6s %6s | %5s %6s | %5s %6s | %7s %6s\n' \
		"" "" "" "" "us" "" "" "KiB" "" "KiB" "" "bytes" ""
	for ((i = 0; i < nrows; i++)); do
		printf '%-16s %9s %7s %7s | %6.0f %6s %6s | %5s %6s | %5s %6s | %7s %6s\n' "${names[$i]}" \
			"${instr[$i]}" "$(ratio "${instr[$i]}" "${instr[$true]}")" \
			"$(ratio "${instr[$i]}" "${instr[$floor]}")" \
			"${wall[$i]}" "${wtrue[$i]}" "${wfloor[$i]}" \
			"${peak[$i]}" "$(ratio "${peak[$i]}" "${peak[$floor]}")" \
			"${priv[$i]}" "$(ratio "${priv[$i]}" "${priv[$floor]}")" \
			"${size[$i]}" "$(ratio "${size[$i]}" "${size[$floor]}")"
	done
	printf '\ninstructions by phase (callgrind): before main, in ld.so, in valgrind'"'"'s\n'
	printf 'preload and in the rest (the C library and the program); main; exit\n'
	printf '%-16s %9s %9s %9s %9s %9s %9s\n' "" total ld.so vgpreload libc+prog main exit
	for ((i = 0; i < nrows; i++)); do
		printf '%-16s %9s %9s %9s %9s %9s %9s\n' "${names[$i]}" "${instr[$i]}" "${loader[$i]}" \
			"${preload[$i]}" "$((before[i] - loader[i] - preload[i]))" "${inmain[$i]}" "${atexit[$i]}"
	done
	printf '(-: the program has no such symbol and the column before holds its share;\n'
	printf ' the floor has neither, and /bin/true, cut and tail are stripped of main)\n'
	printf '\nwall x floor, lowest to highest of the %d rounds\n' "$rounds"
	for ((i = 0; i < nrows; i++)); do
		printf '%-16s %s\n' "${names[$i]}" "${wspread[$i]}"
	done
}

target() { # target LABEL VALUE LIMIT
	awk -v l="$1" -v v="$2" -v m="$3" 'BEGIN {
		printf "%-46s %9s <= %-6s %s\n", l, v, m, (v + 0 <= m + 0 ? "met" : "MISSED") }'
}
targets() { # targets TEXTNAME
	target "$1: default instructions / true" "$(ratio "${instr[0]}" "${instr[$true]}")" 1.06
	target "$1: default private KiB vs true's" "${priv[0]}" "${priv[$true]}"
	target "$1: glibc static instructions / true" "$(ratio "${instr[1]}" "${instr[$true]}")" 0.25
	target "$1: musl static instructions / true" "$(ratio "${instr[2]}" "${instr[$true]}")" 0.03
	target "$1: musl static wall / floor ($wrange)" "${wfloor[2]}" 1.15
	target "$1: musl static stripped KiB" "$(awk -v s="${size[2]}" 'BEGIN { printf "%.1f", s / 1024 }')" 40
	target "$1: musl static private KiB" "${priv[2]}" 16
}

# hyperfine takes each command as one argument, which Linux holds to 131072
# bytes with its NUL: the BIG wall rows use a text short enough for the
# longest command line, and cut and tail a file of that text.
longest=0
for p in "${progs[@]:0:5}"; do
	((${#p} > longest)) && longest=${#p}
done
wlen=$((131071 - longest - 3))
printf %s "${big:0:wlen}" >"$out/big-wall.txt"

: >"$out/callgrind.log"
: >"$out/hyperfine.log"
measure hello hello "$out/hello.txt" hello "$out/hello.txt"
report "hello"
hello_targets=$(targets hello)
if [ "$steps" = 1 ]; then
	echo "bench: hello: single-stepping" >&2
	native=()
	for ((i = 0; i < 5; i++)); do
		cmdline "$i" hello "$out/hello.txt"
		native+=("$("${fixed[@]}" "$out/exit-stat" --steps "${cmd[@]}" | awk '{ print $3 }')")
	done
	printf '\nhello, instructions counted natively by single-stepping (no valgrind, no LD_PRELOAD)\n'
	for ((i = 0; i < 5; i++)); do
		printf '%-16s %9s %7s\n' "${names[$i]}" "${native[$i]}" "$(ratio "${native[$i]}" "${native[$true]}")"
	done
fi
measure big "$big" "$out/big.txt" "${big:0:wlen}" "$out/big-wall.txt"
report "BIG, 131071 bytes ($wlen for wall)"
big_targets=$(targets BIG)

printf '\ntargets\n%s\n%s\n' "$hello_targets" "$big_targets"
printf '\n(wall: median of each hyperfine run, the median over %d rounds of %d runs a row;\n' "$rounds" "$runs"
printf ' memory: median of %d runs; took %d s)\n' "$memruns" $((SECONDS - start))
