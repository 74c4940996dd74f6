# Shared by the cross toolchain files: TAILAT_TRIPLE names Debian's cross
# compiler and the root of its target libraries, TAILAT_QEMU the qemu-user
# program that runs the result.
set(CMAKE_SYSTEM_NAME Linux)
set(CMAKE_CXX_COMPILER ${TAILAT_TRIPLE}-g++)
set(CMAKE_FIND_ROOT_PATH /usr/${TAILAT_TRIPLE})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_CROSSCOMPILING_EMULATOR ${TAILAT_QEMU} -L /usr/${TAILAT_TRIPLE})
