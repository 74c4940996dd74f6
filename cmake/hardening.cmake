# SPDX-License-Identifier: ISC
# tailat_harden(TARGET): the hardening the major distributions build with,
# each flag only where this compiler and linker take it. Where the packager's
# CXXFLAGS or LDFLAGS already choose within a family (-fno-stack-protector,
# -D_FORTIFY_SOURCE=3), their choice stands and ours is not added.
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

	foreach(flag IN ITEMS -Wl,-z,relro -Wl,-z,now)
		string(MAKE_C_IDENTIFIER "TAILAT_HAVE${flag}" have)
		if(NOT CMAKE_EXE_LINKER_FLAGS MATCHES "${flag}")
			check_linker_flag(CXX "${flag}" ${have})
			if(${have})
				target_link_options(${target} PRIVATE "${flag}")
			endif()
		endif()
	endforeach()

	# A static executable is left as the C library builds it; any other is
	# position-independent, so that it loads at a random address.
	if(NOT TAILAT_STATIC)
		check_pie_supported(LANGUAGES CXX)
		set_target_properties(${target} PROPERTIES POSITION_INDEPENDENT_CODE ON)
	endif()
endfunction()
