# SPDX-License-Identifier: ISC
# What the developers build beside the tool: the tests, strict warnings
# and the sanitizers. Turned on by -DTAILAT_DEVELOPER_MODE=ON or a preset.
option(TAILAT_SANITIZE "Build with AddressSanitizer and UndefinedBehaviorSanitizer" OFF)

if(CMAKE_CXX_COMPILER_ID MATCHES "GNU|Clang")
	set(TAILAT_WARNINGS -Wall -Wextra -Wpedantic -Wshadow -Wconversion -Wsign-conversion)
	target_compile_options(tailat PRIVATE ${TAILAT_WARNINGS})
	if(TARGET tailat_builtin)
		target_compile_options(tailat_builtin PRIVATE ${TAILAT_WARNINGS})
	endif()
endif()

if(TAILAT_SANITIZE)
	set(flags -fsanitize=address,undefined -fno-sanitize-recover=all -fno-omit-frame-pointer)
	target_compile_options(tailat PRIVATE ${flags})
	target_link_options(tailat PRIVATE ${flags})
endif()

include(CTest)
if(BUILD_TESTING)
	add_subdirectory(tests)
endif()
# The benchmark's programs are built by the presets, and by bench/run.sh,
# but not by a package's build, which runs the tests alone: the floor is
# neither hardened nor position-independent, by design.
add_subdirectory(bench EXCLUDE_FROM_ALL)
