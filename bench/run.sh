#!/usr/bin/env bash
# Usage: bench/run.sh [RUNS]
# Builds the default (position-independent) and the static tailat, then
# measures each beside /bin/true, cut and tail on the same text:
# instructions with callgrind (repeatable), wall time with hyperfine and
# peak resident memory. Everything is given as a ratio to /bin/true
# measured in this same run. Nothing is asserted; the targets are shown.
set -euo pipefail
cd "$(dirname "$0")/.."
runs=${1:-2000}
for tool in valgrind hyperfine cmake c++; do
	command -v "$tool" >/dev/null || { echo "bench: needs $tool (apt-get install $tool)" >&2; exit 2; }
done

out=build-bench
cmake -S . -B "$out/default" -DBUILD_TESTING=OFF -DCMAKE_BUILD_TYPE=Release >/dev/null
cmake -S . -B "$out/static" -DBUILD_TESTING=OFF -DCMAKE_BUILD_TYPE=Release -DTAILAT_STATIC=ON >/dev/null
cmake --build "$out/default" >/dev/null
cmake --build "$out/static" >/dev/null
c++ -O2 -static bench/peak-rss.cpp -o "$out/peak-rss"

printf hello >"$out/hello.txt"
awk 'BEGIN { while (length(t) < 131071) t = t "abcdefghijklmnopqrstuvwxyz0123456789"
	printf "%s", substr(t, 1, 131071) }' >"$out/big.txt"
big=$(cat "$out/big.txt")
dyn=$out/default/tailat
sta=$out/static/tailat

names=(true "tailat hello 2" "tailat hello 2 (static)" "cut -b 2- hello" "tail -c +2 hello"
	"tailat BIG 2" "tailat BIG 2 (static)" "cut -b 2- BIG" "tail -c +2 BIG")
cmds=("/bin/true" "$dyn hello 2" "$sta hello 2" "cut -b 2- $out/hello.txt" "tail -c +2 $out/hello.txt"
	"$dyn $big 2" "$sta $big 2" "cut -b 2- $out/big.txt" "tail -c +2 $out/big.txt")

instr=() rss=()
for c in "${cmds[@]}"; do
	# shellcheck disable=SC2086 # each command is split into its words on purpose
	instr+=("$(valgrind --tool=callgrind --callgrind-out-file=/dev/null $c 2>&1 >/dev/null |
		sed -n 's/.*Collected : //p')")
	# The median of 21: how many pages of the shared C library the kernel
	# maps around each fault varies from run to run.
	# shellcheck disable=SC2086
	rss+=("$(for _ in $(seq 21); do "$out/peak-rss" $c; done | sort -n | sed -n 11p)")
done

# hyperfine takes each command as one argument, and Linux limits one
# argument to 128 KiB, so its BIG rows use the text less its last 71 bytes.
hf=()
for i in "${!cmds[@]}"; do
	hf+=(-n "${names[$i]}" "${cmds[$i]/$big/${big:0:131000}}")
done
hyperfine -N --warmup 100 --runs "$runs" --style none --export-csv "$out/wall.csv" "${hf[@]}" >/dev/null 2>&1
mapfile -t wall < <(tail -n +2 "$out/wall.csv" | awk -F, '{ print $(NF-6) }')

ratio() { awk -v a="$1" -v b="$2" 'BEGIN { printf "%.3f", a / b }'; }
printf '%-26s %12s %8s %8s %9s %8s\n' command instructions "x true" "wall" "peak KiB" "x true"
for i in "${!cmds[@]}"; do
	printf '%-26s %12s %8s %8s %9s %8s\n' "${names[$i]}" "${instr[$i]}" \
		"$(ratio "${instr[$i]}" "${instr[0]}")" "$(ratio "${wall[$i]}" "${wall[0]}")" \
		"${rss[$i]}" "$(ratio "${rss[$i]}" "${rss[0]}")"
done
echo "(wall: mean time as a ratio to /bin/true's, $runs runs each; BIG is 131071 bytes, 131000 for wall)"

target() { # target LABEL VALUE LIMIT
	awk -v l="$1" -v v="$2" -v m="$3" 'BEGIN { printf "%-52s %6.3f <= %-5s %s\n", l, v, m, (v <= m ? "met" : "MISSED") }'
}
echo
target "instructions, default build / true" "$(ratio "${instr[1]}" "${instr[0]}")" 1.02
target "instructions, static build / true" "$(ratio "${instr[2]}" "${instr[0]}")" 0.35
target "instructions, default build / cut" "$(ratio "${instr[1]}" "${instr[3]}")" 0.45
target "peak memory, default build / true" "$(ratio "${rss[1]}" "${rss[0]}")" 1.00
target "peak memory, static build / true" "$(ratio "${rss[2]}" "${rss[0]}")" 1.00
