# SPDX-License-Identifier: ISC
# The bash loadable builtin, bash/tailat: built where bash's headers for
# loadables are found (Debian: bash-builtins), unless TAILAT_BASH_BUILTIN
# says ON (they must be found) or OFF. It runs inside a bash built for
# this machine, so a cross or static build goes without it.
set(TAILAT_BASH_BUILTIN AUTO CACHE STRING "Build the bash loadable builtin: AUTO, ON or OFF")
set_property(CACHE TAILAT_BASH_BUILTIN PROPERTY STRINGS AUTO ON OFF)

set(why "")
if(TAILAT_BASH_BUILTIN STREQUAL "OFF")
	set(why "TAILAT_BASH_BUILTIN is OFF")
elseif(CMAKE_CROSSCOMPILING OR TAILAT_STATIC)
	set(why "a cross or static build")
else()
	find_package(PkgConfig QUIET)
	if(PKG_CONFIG_FOUND)
		pkg_check_modules(TAILAT_BASH QUIET IMPORTED_TARGET bash)
	endif()
	if(TAILAT_BASH_FOUND)
		pkg_get_variable(bash_loadablesdir bash loadablesdir)
		pkg_get_variable(bash_prefix bash prefix)
	endif()
	find_path(TAILAT_BASH_LOADABLES_H loadables.h HINTS ${bash_loadablesdir}
		PATHS /usr/lib/bash /usr/local/lib/bash)
	# What differs between bash's versions is chosen by the version its
	# headers are, which bash.pc gives as, say, 5.2-release.
	set(bash_version "")
	if(TAILAT_BASH_VERSION MATCHES "^([0-9]+)[.]([0-9]+)")
		set(bash_version "${CMAKE_MATCH_1}.${CMAKE_MATCH_2}")
		math(EXPR bash_number "${CMAKE_MATCH_1} * 100 + ${CMAKE_MATCH_2}")
	endif()
	if(NOT TAILAT_BASH_FOUND OR NOT TAILAT_BASH_LOADABLES_H)
		set(why "no bash headers for loadables (pkg-config bash, loadables.h)")
	elseif(NOT bash_version OR bash_number LESS 500 OR bash_number GREATER 503)
		set(why "bash ${TAILAT_BASH_VERSION} is not one of 5.0 to 5.3, the versions this source knows")
	endif()
endif()

if(why)
	if(TAILAT_BASH_BUILTIN STREQUAL "ON")
		message(FATAL_ERROR "the bash builtin cannot be built: ${why}; install the headers of a bash from 5.0 to 5.3 (Debian: bash-builtins) and pkg-config, or set TAILAT_BASH_BUILTIN=OFF")
	endif()
	message(STATUS "bash builtin: skipped, ${why}")
	return()
endif()
message(STATUS "bash builtin: building bash/tailat for bash ${bash_version}")

# Where bash looks for loadables, relative to the install prefix when it
# lies under bash's own (/usr/lib/bash becomes lib/bash).
cmake_path(IS_PREFIX bash_prefix "${bash_loadablesdir}" NORMALIZE under_prefix)
if(under_prefix)
	file(RELATIVE_PATH bash_loadablesdir "${bash_prefix}" "${bash_loadablesdir}")
endif()
set(TAILAT_BASH_LOADABLESDIR "${bash_loadablesdir}" CACHE STRING
	"Where the bash builtin is installed, relative to the prefix unless absolute")

add_library(tailat_builtin MODULE builtin.cpp)
set_target_properties(tailat_builtin PROPERTIES OUTPUT_NAME tailat PREFIX "" SUFFIX ""
	LIBRARY_OUTPUT_DIRECTORY bash)
target_compile_definitions(tailat_builtin PRIVATE HAVE_CONFIG_H TAILAT_BASH=${bash_number}
	TAILAT_BASH_DIST="${bash_version}")
# bash 5.3's configure never defines HAVE_STRCHRNUL, and its externs.h
# then declares strchrnul in C, which glibc's C++ overloads refuse: where
# the C library has it, bash's declaration is not needed. The check calls
# it, as the address of an overloaded function is ambiguous.
include(CheckCXXSourceCompiles)
check_cxx_source_compiles("#include <string.h>
int main() { return *strchrnul(\"\", 0); }" TAILAT_HAVE_STRCHRNUL)
if(TAILAT_HAVE_STRCHRNUL)
	target_compile_definitions(tailat_builtin PRIVATE HAVE_STRCHRNUL=1)
endif()
# bash's headers, and its flags, from its pkg-config file; loadables.h
# lies apart from them.
target_link_libraries(tailat_builtin PRIVATE PkgConfig::TAILAT_BASH)
target_include_directories(tailat_builtin SYSTEM PRIVATE ${TAILAT_BASH_LOADABLES_H})
tailat_harden(tailat_builtin)
# Its undefined symbols are bash's own, found when bash loads it: a
# packager's -z defs must not refuse them.
check_linker_flag(CXX "-Wl,-z,undefs" TAILAT_HAVE_Z_UNDEFS)
if(TAILAT_HAVE_Z_UNDEFS)
	target_link_options(tailat_builtin PRIVATE "-Wl,-z,undefs")
endif()
# enable -d from a trap that runs while the builtin waits on bash (a
# command substitution in NAME's subscript) would unmap the code it
# returns to: dlclose leaves it mapped, and enable -f of the same file
# later finds it there.
check_linker_flag(CXX "-Wl,-z,nodelete" TAILAT_HAVE_Z_NODELETE)
if(TAILAT_HAVE_Z_NODELETE)
	target_link_options(tailat_builtin PRIVATE "-Wl,-z,nodelete")
endif()
install(TARGETS tailat_builtin LIBRARY DESTINATION "${TAILAT_BASH_LOADABLESDIR}")
