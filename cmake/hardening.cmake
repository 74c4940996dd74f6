# SPDX-License-Identifier: ISC
# PIE for every executable, and tailat_harden(TARGET): the rest of the
# hardening the major distributions build with, each flag only where this
# compiler and linker take it. Where the packager's CXXFLAGS or LDFLAGS
# already choose within a family (-fno-stack-protector, -D_FORTIFY_SOURCE=3,
# -z lazy, -z norelro, -no-pie), their choice stands and ours is not added:
# what comes last on a command line wins, and ours would. And
# tailat_link(TARGET), how each target of ours links.
include(CheckCXXCompilerFlag)
include(CheckLinkerFlag)
include(CheckPIESupported)

function(tailat_harden target)
	foreach(pair IN ITEMS
			"-fstack-protector-strong|stack-protector"
			"-fstack-clash-protection|stack-clash-protection"
			"-fcf-protection|cf-protection"
			"-Wformat -Werror=format-security|-W(no-)?format")
		string(REPLACE "|" ";" pair "${pair}")
		list(GET pair 0 flags)
		list(GET pair 1 family)
		string(MAKE_C_IDENTIFIER "TAILAT_HAVE${flags}" have)
		if(NOT CMAKE_CXX_FLAGS MATCHES "${family}")
			check_cxx_compiler_flag("${flags}" ${have})
			if(${have})
				separate_arguments(flags UNIX_COMMAND "${flags}")
				target_compile_options(${target} PRIVATE ${flags})
			endif()
		endif()
	endforeach()

	# FORTIFY works through the optimiser, and glibc warns without it.
	if(NOT CMAKE_CXX_FLAGS MATCHES "_FORTIFY_SOURCE")
		target_compile_definitions(${target} PRIVATE
			$<$<NOT:$<CONFIG:Debug>>:_FORTIFY_SOURCE=2>)
	endif()

	# A -z keyword in any of the usual spellings: -Wl,-z,relro,-z,now,
	# -Wl,-zlazy, -z norelro.
	set(flags -Wl,-z,relro -Wl,-z,now)
	set(families "(no)?relro" "(now|lazy)")
	foreach(flag family IN ZIP_LISTS flags families)
		string(MAKE_C_IDENTIFIER "TAILAT_HAVE${flag}" have)
		if(NOT CMAKE_EXE_LINKER_FLAGS MATCHES "-z[, ]?${family}")
			check_linker_flag(CXX "${flag}" ${have})
			if(${have})
				target_link_options(${target} PRIVATE "${flag}")
			endif()
		endif()
	endforeach()
endfunction()

# An executable static where TAILAT_STATIC says so, and every target
# --as-needed: the C++ driver links libstdc++, libm and libgcc_s whether
# or not they are used; neither the tool nor its builtin uses them, so at
# run time each needs the C library alone.
function(tailat_link target)
	get_target_property(type ${target} TYPE)
	if(TAILAT_STATIC AND type STREQUAL "EXECUTABLE")
		target_link_options(${target} PRIVATE -static)
	endif()
	check_linker_flag(CXX "-Wl,--as-needed" TAILAT_HAVE_AS_NEEDED)
	if(TAILAT_HAVE_AS_NEEDED)
		target_link_options(${target} PRIVATE "-Wl,--as-needed")
	endif()
endfunction()

# A static executable is left as the C library builds it; any other, the
# tests' included, is position-independent, so that it loads at a random
# address, unless the packager says otherwise: -no-pie, -fno-pie or
# -fno-PIE, or Debian's -specs=/usr/share/dpkg/no-pie-*.specs.
if(NOT TAILAT_STATIC AND NOT "${CMAKE_CXX_FLAGS} ${CMAKE_EXE_LINKER_FLAGS}" MATCHES "no-?pie|no-PIE")
	check_pie_supported(LANGUAGES CXX)
	set(CMAKE_POSITION_INDEPENDENT_CODE ON)
endif()
