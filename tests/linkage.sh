#!/bin/sh
# SPDX-License-Identifier: ISC
# Usage: linkage.sh TAILAT OBJECT [LIBRARY...]
# The executable must need exactly the listed shared libraries (none for a
# static build), and its own object must add no static constructors.
set -eu
tailat=$1 object=$2
shift 2

fail() { printf 'linkage: %s\n' "$*" >&2; exit 1; }

want=$(printf '%s\n' "$@" | sort)
got=$(readelf -d "$tailat" | sed -n 's/.*(NEEDED).*\[\(.*\)\]/\1/p' | sort)
[ "$got" = "$want" ] || fail "needs '$got', expected '$want'"

if readelf -S -W "$object" | grep -E '\.(init_array|ctors)' >/dev/null; then
	fail "$object has static constructors"
fi
