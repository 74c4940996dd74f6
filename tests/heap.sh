#!/bin/sh
# SPDX-License-Identifier: ISC
# Usage: heap.sh TAILAT
# Every path of a dynamically linked tailat allocates nothing: valgrind
# sees every malloc made through the shared C library, the loader's and
# the C library's start-up included. Each path is checked by its status
# too, so that a run which went another way cannot pass for it.
set -eu
tailat=$1

command -v valgrind >/dev/null || { echo "heap: skipped: valgrind is not installed"; exit 77; }
log=$(mktemp)
trap 'rm -f "$log"' EXIT

failed=0
# check NAME STATUS STDOUT ARG...: tailat ARG... with its standard output
# on STDOUT ends with STATUS, and allocates nothing.
check() {
	name=$1 want=$2 out=$3
	shift 3
	status=0
	valgrind --log-file="$log" "$tailat" "$@" >"$out" 2>/dev/null || status=$?
	heap=$(sed -n 's/^==[0-9]*== *\(total heap usage\)/\1/p' "$log")
	if [ "$status" != "$want" ]; then
		echo "heap: $name: status $status, not $want" >&2
		failed=1
	fi
	case $heap in
	*' 0 allocs,'*) echo "heap: $name: $heap" ;;
	'') echo "heap: $name: no heap summary from valgrind" >&2; failed=1 ;;
	*) echo "heap: $name: allocates: $heap" >&2; failed=1 ;;
	esac
}

digits=$(printf '%0100000d' 0 | tr 0 9)
check run 0 /dev/null hello 2
check "range error, a 100,000-digit position" 1 /dev/null hello "$digits"
check "position not a number" 1 /dev/null hello abc
check "usage error" 2 /dev/null hello
check --help 0 /dev/null --help
check --version 0 /dev/null --version
check "failed write" 1 /dev/full hello 2
exit "$failed"
