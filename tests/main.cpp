// SPDX-License-Identifier: ISC
// Usage: tailat_test [gtest flags] [--stderr-prefixed] [--] [EMULATOR... TAILAT]
// With no operands the tailat built beside the tests is run directly; an
// emulator (qemu-user, valgrind) and its options may stand before it, or
// the command may be one that runs the tool some other way. Where that
// command puts words of its own before each message, --stderr-prefixed
// holds standard error to ending with the message instead of being it.
// TAILAT_SEED and TAILAT_ORACLE_TRIALS choose the random oracle's trials.

#include "harness.hpp"

#include <gtest/gtest.h>

int
main(int argc, char **argv)
{
	testing::InitGoogleTest(&argc, argv);
	tailat_test::set_up(argc, argv);
	return RUN_ALL_TESTS();
}
