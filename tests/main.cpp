// SPDX-License-Identifier: ISC
// Usage: tailat_test [gtest flags] [--builtin | --zsh] [--] [EMULATOR... TAILAT]
// With no operands the tailat built beside the tests is run directly; an
// emulator (qemu-user, valgrind) and its options may stand before it, or
// the command may be one that runs the tool some other way. --builtin
// says that the command is bash running the loadable builtin: standard
// error is held to ending with each message, after bash's own words,
// instead of being it, a missing operand to the builtin's synopsis,
// usage: tailat [-v NAME] TEXT POSITION, and --help alone to what help
// tailat shows, status 2. --zsh says that it is zsh running the module:
// each message framed as zsh's warnings are, strerror's text from a
// lower-case letter, and --help alone to the module's own help.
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
