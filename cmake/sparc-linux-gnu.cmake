# SPDX-License-Identifier: ISC
# 32-bit big-endian SPARC (v8+): cmake -DCMAKE_TOOLCHAIN_FILE=cmake/sparc-linux-gnu.cmake
# Debian has no compiler of its own for it: the 64-bit one builds it with
# -m32, against the 32-bit libraries in /usr/sparc64-linux-gnu/lib32.
set(CMAKE_SYSTEM_PROCESSOR sparc)
set(TAILAT_TRIPLE sparc64-linux-gnu)
set(TAILAT_TARGET_LIBDIR /usr/${TAILAT_TRIPLE}/lib32)
set(CMAKE_CXX_FLAGS_INIT -m32)
include(${CMAKE_CURRENT_LIST_DIR}/cross-linux.cmake)
