#!/bin/sh
# Usage: tests/cross.sh TRIPLE QEMU
# Cross-builds the tool with cmake/TRIPLE.cmake and runs the whole test
# suite, built for this machine, against it under qemu-user.
set -eu
triple=$1 qemu=$2
cd "$(dirname "$0")/.."
tool=build-$triple
suite=build-$triple-tests

cmake -S . -B "$tool" -DCMAKE_TOOLCHAIN_FILE="cmake/$triple.cmake" -DBUILD_TESTING=OFF
cmake --build "$tool"

# Proof of what was built: the class and byte order of the target, and
# that it needs the C library alone.
readelf -h "$tool/tailat" | grep -E 'Class|Data|Machine'
needed=$(readelf -d "$tool/tailat" | sed -n 's/.*(NEEDED).*\[\(.*\)\]/\1/p')
[ "$needed" = libc.so.6 ] || { echo "cross: $triple tailat needs: $needed" >&2; exit 1; }

cmake -S . -B "$suite" -DTAILAT_TEST_COMMAND="$qemu;-L;/usr/$triple;$PWD/$tool/tailat"
cmake --build "$suite"
ctest --test-dir "$suite" --output-on-failure -j "$(nproc)"
