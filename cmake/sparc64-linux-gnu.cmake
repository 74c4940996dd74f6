# 64-bit big-endian SPARC: cmake -DCMAKE_TOOLCHAIN_FILE=cmake/sparc64-linux-gnu.cmake
set(CMAKE_SYSTEM_PROCESSOR sparc64)
set(TAILAT_TRIPLE sparc64-linux-gnu)
set(TAILAT_QEMU qemu-sparc64)
include(${CMAKE_CURRENT_LIST_DIR}/cross-linux.cmake)
