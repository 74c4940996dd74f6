// SPDX-License-Identifier: ISC
//
// puts TEXT POSITION: the least a program that the C library starts does
// for tailat's job, as the yardstick each build of tailat is judged against.
// It writes TEXT from its second byte, and a newline, with one puts(3),
// whatever POSITION says, as the floor does; it is built with the flags
// the project builds tailat with (hardened, PIE, bound at start-up,
// --as-needed; static with TAILAT_STATIC), on the same C library as the
// tailat it is set beside, so that what tailat adds over it is
// tailat's own work: the C library's start-up and exit, its stdio and its
// strlen are in both. stdout keeps the buffer the C library gives it.
// Status 2 for too few arguments, 1 for an empty TEXT or a failed write,
// 0 otherwise; no messages.
#include <stdio.h>

int
main(int argc, char *argv[])
{
	if (argc < 3)
		return 2;
	if (argv[1][0] == '\0' || puts(argv[1] + 1) == EOF)
		return 1;
	return 0;
}
