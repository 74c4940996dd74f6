# SPDX-License-Identifier: ISC
# 32-bit big-endian PowerPC: cmake -DCMAKE_TOOLCHAIN_FILE=cmake/powerpc-linux-gnu.cmake
set(CMAKE_SYSTEM_PROCESSOR powerpc)
set(TAILAT_TRIPLE powerpc-linux-gnu)
include(${CMAKE_CURRENT_LIST_DIR}/cross-linux.cmake)
