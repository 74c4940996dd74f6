# SPDX-License-Identifier: ISC
# What the developers build beside the tool: the tests, strict warnings
# and the sanitizers. Turned on by -DTAILAT_DEVELOPER_MODE=ON or a preset.
option(TAILAT_SANITIZE "Build with AddressSanitizer and UndefinedBehaviorSanitizer" OFF)

# The strict warnings, for every target built here to link.
add_library(tailat_warnings INTERFACE)
if(CMAKE_CXX_COMPILER_ID MATCHES "GNU|Clang")
	target_compile_options(tailat_warnings INTERFACE
		-Wall -Wextra -Wpedantic -Wshadow -Wconversion -Wsign-conversion)
endif()
target_link_libraries(tailat PRIVATE tailat_warnings)
if(TARGET tailat_builtin)
	target_link_libraries(tailat_builtin PRIVATE tailat_warnings)
endif()
if(TARGET tailat_zsh)
	target_link_libraries(tailat_zsh PRIVATE tailat_warnings)
endif()

if(TAILAT_SANITIZE)
	set(flags -fsanitize=address,undefined -fno-sanitize-recover=all -fno-omit-frame-pointer)
	target_compile_options(tailat PRIVATE ${flags})
	target_link_options(tailat PRIVATE ${flags})
	# The builtin runs in bash, into which the tests preload the
	# sanitizers' runtime: clang links that shared one, as gcc does.
	if(TARGET tailat_builtin)
		target_compile_options(tailat_builtin PRIVATE ${flags})
		target_link_options(tailat_builtin PRIVATE ${flags}
			$<$<CXX_COMPILER_ID:Clang>:-shared-libasan>)
	endif()
endif()

include(CTest)
if(BUILD_TESTING)
	add_subdirectory(tests)
endif()
# The benchmark's programs are built by the presets, and by bench/run.sh,
# but not by a package's build, which runs the tests alone: the floor is
# neither hardened nor position-independent, by design.
add_subdirectory(bench EXCLUDE_FROM_ALL)
