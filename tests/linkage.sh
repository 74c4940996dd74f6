#!/bin/sh
# SPDX-License-Identifier: ISC
# Usage: linkage.sh TAILAT OBJECT [CXX [FLAG...]]
# The executable must need the C library alone, as the compiler command
# CXX links it, or with no CXX (a static build) no shared library at all;
# and its own object must add no static constructors.
set -eu
tailat=$1 object=$2
shift 2

fail() { printf 'linkage: %s\n' "$*" >&2; exit 1; }

# The C library is named as its toolchain names it: libc.so.6 for glibc on
# most machines, libc.so.6.1 on alpha and ia64, libc.so for musl. The
# linker lists each file it reads (-t) as CXX links an empty program; the
# first libc.so* among them that is a shared object, not a linker script,
# is the C library, needed by its soname or, lacking one, its file name.
want=
if [ $# -gt 0 ]; then
	tmp=$(mktemp -d)
	trap 'rm -rf "$tmp"' EXIT
	echo 'int main() { return 0; }' >"$tmp/empty.cpp"
	"$@" "$tmp/empty.cpp" -o "$tmp/empty" -Wl,-t >"$tmp/trace" 2>&1 ||
		{ cat "$tmp/trace" >&2; fail "$* cannot link an empty program"; }
	for file in $(tr -c 'A-Za-z0-9/._+-' '[\n*]' <"$tmp/trace" | grep '/libc\.so[.0-9]*$'); do
		header=$(readelf -h "$file" 2>/dev/null) || continue
		grep -q 'Type: *DYN' <<EOF || continue
$header
EOF
		want=$(readelf -d "$file" | sed -n 's/.*(SONAME).*\[\(.*\)\]/\1/p')
		want=${want:-${file##*/}}
		break
	done
	[ -n "$want" ] || fail "no C library among the files that $* links"
fi

got=$(readelf -d "$tailat" | sed -n 's/.*(NEEDED).*\[\(.*\)\]/\1/p' | sort)
[ "$got" = "$want" ] || fail "needs '$got', expected '$want'"
printf 'linkage: %s needs %s\n' "$tailat" "${got:-no shared library}"

sections=$(readelf -S -W "$object")
if grep -qE '\.(init_array|ctors)' <<EOF; then
$sections
EOF
	fail "$object has static constructors"
fi
