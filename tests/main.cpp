// SPDX-License-Identifier: ISC
// Usage: tailat_test [gtest flags] [--] [EMULATOR... TAILAT]
// With no operands the tailat built beside the tests is run directly; an
// emulator (qemu-user, valgrind) and its options may stand before it.

#include "run.hpp"

#include <gtest/gtest.h>

int
main(int argc, char **argv)
{
	testing::InitGoogleTest(&argc, argv);
	tailat_test::set_command(argc, argv);
	return RUN_ALL_TESTS();
}
