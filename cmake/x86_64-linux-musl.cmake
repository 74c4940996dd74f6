# SPDX-License-Identifier: ISC
# x86-64 Linux against musl instead of glibc (Debian: musl-tools, musl-dev),
# for the musl preset of CMakePresets.json: cmake --preset musl.
# musl-gcc runs the host gcc on musl's headers, start files and libraries
# alone. libstdc++, whose headers are configured for glibc, is neither
# searched for headers nor linked: command.cpp needs none of it.
set(CMAKE_SYSTEM_NAME Linux)
set(CMAKE_SYSTEM_PROCESSOR x86_64)
find_program(TAILAT_MUSL_GCC musl-gcc)
if(NOT TAILAT_MUSL_GCC)
	message(FATAL_ERROR "no musl-gcc: install musl-tools")
endif()
set(CMAKE_CXX_COMPILER ${TAILAT_MUSL_GCC})
# Built and run here, like a native build.
set(CMAKE_CROSSCOMPILING OFF)
