#!/bin/sh
# SPDX-License-Identifier: ISC
# Usage: tests/cross.sh TARGET QEMU CLASS ENDIAN MACHINE
# Cross-builds the tool with cmake/TARGET.cmake, checks that it is an
# executable of that ELF CLASS, byte order (big or little) and MACHINE, as
# readelf names them (ELF32, big, Sparc v8+), and runs the whole test
# suite, built for this machine, against it under the qemu-user program
# QEMU.
set -eu
target=$1 qemu=$2 class=$3 endian=$4 machine=$5
cd "$(dirname "$0")/.."
tool=build-cross-$target
suite=build-cross-$target-tests

fail() { printf 'cross: %s\n' "$*" >&2; exit 1; }

case $endian in
big | little) ;;
*) fail "byte order '$endian' is neither big nor little" ;;
esac

cmake -S . -B "$tool" -DCMAKE_TOOLCHAIN_FILE="cmake/$target.cmake"
cmake --build "$tool"
cache() { sed -n "s/^$1:[A-Z]*=//p" "$tool/CMakeCache.txt"; }

# Proof of what was built: the class, byte order and machine of the target,
# and that it needs the C library alone.
header=$(readelf -h "$tool/tailat" | grep -E 'Class|Data|Machine')
printf '%s\n' "$header"
# has REGEX: a line of the header matches REGEX.
has() {
	grep -q "$1" <<EOF
$header
EOF
}
if ! has "Class: *$class\$" || ! has "Data: .*, $endian endian\$" || ! has "Machine: *$machine\$"; then
	fail "$target is not a $endian-endian $class $machine executable"
fi
(
	# The toolchain's compiler command, a CMake list.
	IFS=';'
	# shellcheck disable=SC2046
	sh tests/linkage.sh "$tool/tailat" "$tool/CMakeFiles/tailat.dir/command.cpp.o" $(cache TAILAT_TARGET_CXX)
)

# qemu finds the dynamic loader and the C library under the root given
# with -L, in its lib directory. Where the toolchain's C library is not in
# a lib directory already (the 32-bit libraries of a 64-bit compiler), a
# root is made here whose lib is that directory.
libdir=$(cache TAILAT_TARGET_LIBDIR)
if [ "$(basename "$libdir")" = lib ]; then
	root=$(dirname "$libdir")
else
	root=$PWD/$tool/qemu-root
	mkdir -p "$root"
	ln -sfn "$libdir" "$root/lib"
fi
loader=$(readelf -l "$tool/tailat" | sed -n 's/.*\[Requesting program interpreter: \(.*\)\]$/\1/p')
[ -e "$root$loader" ] || fail "no dynamic loader $loader under $root"

cmake -S . -B "$suite" -DTAILAT_DEVELOPER_MODE=ON \
	-DTAILAT_TEST_COMMAND="$qemu;-L;$root;$PWD/$tool/tailat"
cmake --build "$suite"
ctest --test-dir "$suite" --output-on-failure -j "$(nproc)"
