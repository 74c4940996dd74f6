#!/bin/sh
# SPDX-License-Identifier: ISC
# Usage: heap.sh TAILAT
# A run of a dynamically linked tailat allocates nothing: valgrind sees
# every malloc made through the shared C library, the loader's and the
# C library's start-up included.
set -eu
tailat=$1

command -v valgrind >/dev/null || { echo "heap: skipped: valgrind is not installed"; exit 77; }
heap=$(valgrind "$tailat" hello 2 2>&1 >/dev/null | grep 'total heap usage') || {
	echo "heap: no heap summary from valgrind" >&2
	exit 1
}
case $heap in
*' 0 allocs,'*) ;;
*) echo "heap: allocates: $heap" >&2; exit 1 ;;
esac
