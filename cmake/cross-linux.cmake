# SPDX-License-Identifier: ISC
# Shared by the cross toolchain files: TAILAT_TRIPLE names Debian's cross
# compiler and the root of its target libraries. TAILAT_TARGET_LIBDIR, the
# directory of the target's C library, is /usr/TRIPLE/lib unless the
# toolchain file says otherwise; it is kept in the cache for tests/cross.sh,
# which runs the result under qemu-user.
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
