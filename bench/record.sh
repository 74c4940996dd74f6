#!/usr/bin/env bash
# SPDX-License-Identifier: ISC
#
# Usage: bench/record.sh
#
# Makes a full run of bench/run.sh at a clean checkout and records it as
# bench/runs/YYYY-MM-DD-COMMIT.md, COMMIT the first 12 hex digits of the
# commit it measured: the command, the commit, the README's figures (a
# paragraph and a table for bash, another for zsh), and the run's whole
# output. It then prints those figures, for the README's bash and zsh
# sections. It refuses a tree with changes, as the run would not be the
# commit's, a file that exists, and a run that missed a target or could
# not run. Run it as the run is to be made: `taskset -c 0,1
# bench/record.sh` for two CPUs.
# shellcheck disable=SC2016 # the backquotes are Markdown's
set -euo pipefail
cd "$(dirname "$0")/.."

# shellcheck disable=SC2034 # the prefix and status of common.sh's fail
prog=record fail_status=2
# shellcheck source=packaging/common.sh
. packaging/common.sh

[ $# = 0 ] || {
	echo "usage: bench/record.sh" >&2
	exit 2
}
[ -z "$(git status --porcelain)" ] || fail "the tree has changes: commit them or run from a clean checkout"
commit=$(git rev-parse HEAD)
run=bench/runs/$(date -u +%F)-${commit:0:12}.md
[ ! -e "$run" ] || fail "$run exists: one run a commit and day"

out=$(mktemp)
trap 'rm -f "$out"' EXIT
status=0
BENCH_RUN=$run bench/run.sh | tee "$out" || status=$?
[ "$status" = 0 ] || fail "bench/run.sh exited $status: nothing recorded"
[ -z "$(git status --porcelain)" ] || fail "the tree changed during the run: nothing recorded"

mkdir -p bench/runs
{
	printf '# Benchmark run at %s\n\n' "${commit:0:12}"
	printf 'Commit %s, measured by `bench/record.sh`\n' "$commit"
	printf '(a full run of `bench/run.sh`) at a clean checkout of it.\n\n'
	printf "The README's figures from this run:\n\n"
	sed "s|($run)|(${run##*/})|" build-bench/readme.md
	printf '\nThe whole run:\n\n```\n'
	cat "$out"
	printf '```\n'
} >"$run"

printf '\nrecord: wrote %s. For the README, from "In one run of" to the first table'"'"'s end, and from "In zsh loops" to the second'"'"'s:\n\n' "$run"
cat build-bench/readme.md
