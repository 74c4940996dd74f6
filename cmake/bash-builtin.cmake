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
	# The version is the headers' own: DISTVERSION, in the version.h
	# that the compiler finds first in bash's directories. bash.pc's
	# Version may name another bash, as a bash.pc unpacked elsewhere
	# whose prefix still says /usr points at the installed headers.
	# bash.cpp holds what it compiles with to what is read here.
	set(bash_version "")
	set(bash_dist "")
	foreach(dir IN LISTS TAILAT_BASH_INCLUDE_DIRS TAILAT_BASH_LOADABLES_H)
		if(EXISTS "${dir}/version.h")
			file(STRINGS "${dir}/version.h" bash_dist REGEX "^#define DISTVERSION ")
			string(REGEX REPLACE "^#define DISTVERSION \"([^\"]*)\".*" "\\1" bash_dist "${bash_dist}")
			break()
		endif()
	endforeach()
	if(bash_dist MATCHES "^([0-9]+)[.]([0-9]+)$")
		set(bash_version "${bash_dist}")
		math(EXPR bash_number "${CMAKE_MATCH_1} * 100 + ${CMAKE_MATCH_2}")
	endif()
	if(NOT TAILAT_BASH_FOUND OR NOT TAILAT_BASH_LOADABLES_H)
		set(why "no bash headers for loadables (pkg-config bash, loadables.h)")
	elseif(NOT bash_dist)
		set(why "no DISTVERSION in a version.h among bash's headers")
	elseif(NOT bash_version OR bash_number LESS 500 OR bash_number GREATER 503)
		set(why "bash ${bash_dist} is not one of 5.0 to 5.3, the versions this source knows")
	endif()
endif()

# Where bash looks for loadables, relative to the install prefix when it
# lies under bash's own (/usr/lib/bash becomes lib/bash); without bash.pc,
# where bash's own make install puts them.
set(bash_relative "lib/bash")
if(bash_loadablesdir)
	set(bash_relative "${bash_loadablesdir}")
	cmake_path(IS_PREFIX bash_prefix "${bash_loadablesdir}" NORMALIZE under_prefix)
	if(under_prefix)
		file(RELATIVE_PATH bash_relative "${bash_prefix}" "${bash_loadablesdir}")
	endif()
endif()
set(TAILAT_BASH_LOADABLESDIR "${bash_relative}" CACHE STRING
	"Where the bash builtin is installed, relative to the prefix unless absolute")
# The command names the builtin's installed path in the load command it
# gives, which bash 5.0 and 5.1 need: they look for a bare name in
# BASH_LOADABLES_PATH alone, which they leave unset.
cmake_path(ABSOLUTE_PATH TAILAT_BASH_LOADABLESDIR BASE_DIRECTORY "${CMAKE_INSTALL_PREFIX}"
	NORMALIZE OUTPUT_VARIABLE TAILAT_BUILTIN_PATH)
cmake_path(APPEND TAILAT_BUILTIN_PATH tailat)
target_compile_definitions(tailat PRIVATE TAILAT_BUILTIN_PATH="${TAILAT_BUILTIN_PATH}")

if(why)
	unset(TAILAT_BASH_DIST CACHE)
	if(TAILAT_BASH_BUILTIN STREQUAL "ON")
		message(FATAL_ERROR "the bash builtin cannot be built: ${why}; install the headers of a bash from 5.0 to 5.3 (Debian: bash-builtins) and pkg-config, or set TAILAT_BASH_BUILTIN=OFF")
	endif()
	message(STATUS "bash builtin: skipped, ${why}")
	return()
endif()
message(STATUS "bash builtin: building bash/tailat for bash ${bash_version}")

add_library(tailat_builtin MODULE bash.cpp)
set_target_properties(tailat_builtin PROPERTIES OUTPUT_NAME tailat PREFIX "" SUFFIX ""
	LIBRARY_OUTPUT_DIRECTORY bash)
target_compile_definitions(tailat_builtin PRIVATE HAVE_CONFIG_H TAILAT_BASH_DIST="${bash_version}")
# For the packages' dependency on the one bash built for.
set(TAILAT_BASH_DIST "${bash_version}" CACHE INTERNAL "The bash major.minor the builtin is built for")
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
# Its undefined symbols are bash's own, found when bash loads it, each a
# weak reference (bash.cpp), which a packager's -z defs lets through;
# the rest are the C library's. dlopen, with which the builtin keeps
# itself loaded, is in libdl before glibc 2.34.
target_link_libraries(tailat_builtin PRIVATE ${CMAKE_DL_LIBS})
install(TARGETS tailat_builtin LIBRARY DESTINATION "${TAILAT_BASH_LOADABLESDIR}")
