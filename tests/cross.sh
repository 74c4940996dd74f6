#!/bin/sh
# SPDX-License-Identifier: ISC
# Usage: tests/cross.sh TARGET QEMU CLASS MACHINE
# Cross-builds the tool with cmake/TARGET.cmake, checks that it is a
# big-endian executable of that ELF CLASS and MACHINE (as readelf names
# them: ELF32, Sparc v8+), and runs the whole test suite, built for this
# machine, against it under the qemu-user program QEMU.
set -eu
target=$1 qemu=$2 class=$3 machine=$4
cd "$(dirname "$0")/.."
tool=build-cross-$target
suite=build-cross-$target-tests

cmake -S . -B "$tool" -DCMAKE_TOOLCHAIN_FILE="cmake/$target.cmake"
cmake --build "$tool"

# Proof of what was built: the class, byte order and machine of the target,
# and that it needs the C library alone.
header=$(readelf -h "$tool/tailat" | grep -E 'Class|Data|Machine')
printf '%s\n' "$header"
if ! printf '%s\n' "$header" | grep -q "Class: *$class\$" ||
	! printf '%s\n' "$header" | grep -q 'Data: .*big endian' ||
	! printf '%s\n' "$header" | grep -q "Machine: *$machine\$"; then
	echo "cross: $target is not a big-endian $class $machine executable" >&2
	exit 1
fi
sh tests/linkage.sh "$tool/tailat" "$tool/CMakeFiles/tailat.dir/tailat.cpp.o" libc.so.6

# qemu finds the dynamic loader and the C library under the root given
# with -L, in its lib directory. Where the toolchain's C library is not in
# a lib directory already (the 32-bit libraries of a 64-bit compiler), a
# root is made here whose lib is that directory.
libdir=$(sed -n 's/^TAILAT_TARGET_LIBDIR:[A-Z]*=//p' "$tool/CMakeCache.txt")
[ -f "$libdir/libc.so.6" ] || { echo "cross: no libc.so.6 in '$libdir'" >&2; exit 1; }
if [ "$(basename "$libdir")" = lib ]; then
	root=$(dirname "$libdir")
else
	root=$PWD/$tool/qemu-root
	mkdir -p "$root"
	ln -sfn "$libdir" "$root/lib"
fi

cmake -S . -B "$suite" -DTAILAT_DEVELOPER_MODE=ON \
	-DTAILAT_TEST_COMMAND="$qemu;-L;$root;$PWD/$tool/tailat"
cmake --build "$suite"
ctest --test-dir "$suite" --output-on-failure -j "$(nproc)"
