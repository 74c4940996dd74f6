# SPDX-License-Identifier: ISC
# x86-64 Linux against musl instead of glibc (Debian: musl-tools, musl-dev):
#   cmake -S . -B build-musl -DCMAKE_TOOLCHAIN_FILE=cmake/x86_64-linux-musl.cmake -DTAILAT_STATIC=ON
# The host g++ is pointed at musl's headers, start files and libraries by
# the specs file that musl-gcc uses. Its -nostdinc also hides libstdc++'s
# headers, which are configured for glibc: tailat.cpp needs none of them.
set(CMAKE_SYSTEM_NAME Linux)
set(CMAKE_SYSTEM_PROCESSOR x86_64)
set(CMAKE_CXX_COMPILER g++)
set(TAILAT_MUSL_SPECS /usr/lib/x86_64-linux-musl/musl-gcc.specs)
if(NOT EXISTS ${TAILAT_MUSL_SPECS})
	message(FATAL_ERROR "no ${TAILAT_MUSL_SPECS}: install musl-tools")
endif()
# CMake passes the compile flags to the link as well, where the specs
# choose the start files and libraries.
set(CMAKE_CXX_FLAGS_INIT "-specs=${TAILAT_MUSL_SPECS}")
# Built and run here, like a native build.
set(CMAKE_CROSSCOMPILING OFF)
