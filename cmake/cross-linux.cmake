# SPDX-License-Identifier: ISC
# Shared by the cross toolchain files: TAILAT_TRIPLE names Debian's cross
# compiler and the root of its target libraries. TAILAT_TARGET_LIBDIR, the
# directory of the target's C library, is /usr/TRIPLE/lib unless the
# toolchain file says otherwise. It and TAILAT_TARGET_CXX, the compiler
# command with the toolchain's own flags, are kept in the cache for
# tests/cross.sh, which checks what the result links and runs it under
# qemu-user.
set(CMAKE_SYSTEM_NAME Linux)
set(CMAKE_CXX_COMPILER ${TAILAT_TRIPLE}-g++)
set(CMAKE_FIND_ROOT_PATH /usr/${TAILAT_TRIPLE})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
if(NOT DEFINED TAILAT_TARGET_LIBDIR)
	set(TAILAT_TARGET_LIBDIR /usr/${TAILAT_TRIPLE}/lib)
endif()
set(TAILAT_TARGET_LIBDIR ${TAILAT_TARGET_LIBDIR} CACHE INTERNAL "Directory of the target's C library")
separate_arguments(tailat_flags UNIX_COMMAND "${CMAKE_CXX_FLAGS_INIT}")
set(TAILAT_TARGET_CXX ${CMAKE_CXX_COMPILER} ${tailat_flags} CACHE INTERNAL "The target's compiler command")
