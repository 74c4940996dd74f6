# SPDX-License-Identifier: ISC
# The zsh module, zsh/tailat.so: built where a test compile of zsh's
# module headers succeeds (Debian: zsh-dev, and libcap-dev, which they
# include), unless TAILAT_ZSH_MODULE says ON (it must) or OFF. It runs
# inside a zsh built for this machine, so a cross or static build goes
# without it. zsh's headers are C, not C++: a thin C layer includes them.
set(TAILAT_ZSH_MODULE AUTO CACHE STRING "Build the zsh module: AUTO, ON or OFF")
set_property(CACHE TAILAT_ZSH_MODULE PROPERTY STRINGS AUTO ON OFF)

set(why "")
if(TAILAT_ZSH_MODULE STREQUAL "OFF")
	set(why "TAILAT_ZSH_MODULE is OFF")
elseif(CMAKE_CROSSCOMPILING OR TAILAT_STATIC)
	set(why "a cross or static build")
else()
	include(CheckLanguage)
	check_language(C)
	find_path(TAILAT_ZSH_INCLUDE zsh/zsh.mdh)
	if(NOT CMAKE_C_COMPILER)
		set(why "no C compiler")
	elseif(NOT TAILAT_ZSH_INCLUDE)
		set(why "no zsh module headers (zsh/zsh.mdh)")
	else()
		enable_language(C)
		file(STRINGS "${TAILAT_ZSH_INCLUDE}/zsh/version.h" zsh_version
			REGEX "^#define ZSH_VERSION ")
		string(REGEX REPLACE ".*\"(.*)\".*" "\\1" zsh_version "${zsh_version}")
		# The check's result is kept by the headers it tried.
		string(MAKE_C_IDENTIFIER "TAILAT_ZSH_COMPILES_${TAILAT_ZSH_INCLUDE}" compiles)
		include(CheckCSourceCompiles)
		include(CMakePushCheckState)
		cmake_push_check_state(RESET)
		set(CMAKE_REQUIRED_INCLUDES "${TAILAT_ZSH_INCLUDE}")
		set(CMAKE_REQUIRED_QUIET ON)
		check_c_source_compiles("#define MODULE
#include <zsh/zsh.mdh>
int main(void) { return 0; }" ${compiles})
		cmake_pop_check_state()
		if(NOT ${compiles})
			include(CheckIncludeFile)
			check_include_file(sys/capability.h TAILAT_HAVE_SYS_CAPABILITY_H)
			if(NOT TAILAT_HAVE_SYS_CAPABILITY_H)
				set(why "zsh ${zsh_version}'s headers do not compile without <sys/capability.h> (Debian: libcap-dev)")
			else()
				set(why "zsh ${zsh_version}'s headers, in ${TAILAT_ZSH_INCLUDE}, do not compile")
			endif()
		endif()
	endif()
endif()

if(why)
	if(TAILAT_ZSH_MODULE STREQUAL "ON")
		message(FATAL_ERROR "the zsh module cannot be built: ${why}; install zsh's module headers (Debian: zsh-dev and libcap-dev), or set TAILAT_ZSH_MODULE=OFF")
	endif()
	message(STATUS "zsh module: skipped, ${why}")
	return()
endif()
message(STATUS "zsh module: building zsh/tailat.so for zsh ${zsh_version}")

# Where that zsh looks for modules, relative to the install prefix when
# it lies under zsh's own, the one above its headers' directory.
file(STRINGS "${TAILAT_ZSH_INCLUDE}/zsh/zshpaths.h" zsh_moduledir REGEX "^#define MODULE_DIR ")
string(REGEX REPLACE ".*\"(.*)\".*" "\\1" zsh_moduledir "${zsh_moduledir}")
if(NOT zsh_moduledir)
	set(zsh_moduledir "${CMAKE_INSTALL_LIBDIR}/zsh/${zsh_version}")
endif()
get_filename_component(zsh_prefix "${TAILAT_ZSH_INCLUDE}" DIRECTORY)
cmake_path(IS_PREFIX zsh_prefix "${zsh_moduledir}" NORMALIZE under_prefix)
if(under_prefix)
	file(RELATIVE_PATH zsh_moduledir "${zsh_prefix}" "${zsh_moduledir}")
endif()
set(TAILAT_ZSH_MODULEDIR "${zsh_moduledir}" CACHE STRING
	"Where the zsh module is installed, relative to the prefix unless absolute")

add_library(tailat_zsh MODULE zsh.cpp zsh-module.c)
set_target_properties(tailat_zsh PROPERTIES OUTPUT_NAME tailat PREFIX "" SUFFIX ".so"
	LIBRARY_OUTPUT_DIRECTORY zsh)
# zsh's headers for the C layer alone, and only where the compiler does
# not already look: an -I there would put them before the C library's.
if(NOT TAILAT_ZSH_INCLUDE IN_LIST CMAKE_C_IMPLICIT_INCLUDE_DIRECTORIES)
	set_source_files_properties(zsh-module.c PROPERTIES INCLUDE_DIRECTORIES "${TAILAT_ZSH_INCLUDE}")
endif()
tailat_harden(tailat_zsh)
tailat_link(tailat_zsh)
# Its undefined symbols are zsh's own, found when zsh loads it: -z undefs
# goes among the libraries, after the linker flags, so that a packager's
# -z defs, which CMake puts after the target's own options, does not
# refuse them. A trap that unloads it while it waits in a write would
# unmap the code it returns to: -z nodelete.
foreach(flag -z,undefs -z,nodelete)
	string(MAKE_C_IDENTIFIER "TAILAT_HAVE_${flag}" have)
	check_linker_flag(CXX "-Wl,${flag}" ${have})
	if(${have})
		target_link_libraries(tailat_zsh PRIVATE "-Wl,${flag}")
	endif()
endforeach()
install(TARGETS tailat_zsh LIBRARY DESTINATION "${TAILAT_ZSH_MODULEDIR}")
