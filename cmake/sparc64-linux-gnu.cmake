# SPDX-License-Identifier: ISC
# 64-bit big-endian SPARC: cmake -DCMAKE_TOOLCHAIN_FILE=cmake/sparc64-linux-gnu.cmake
set(CMAKE_SYSTEM_PROCESSOR sparc64)
set(TAILAT_TRIPLE sparc64-linux-gnu)
include(${CMAKE_CURRENT_LIST_DIR}/cross-linux.cmake)
