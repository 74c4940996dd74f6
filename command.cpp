/*
 * tailat - write a text from a given byte position to its end
 *
 * SPDX-License-Identifier: ISC
 */

#include <errno.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include "core.h"

namespace {

const char usage_line[] = "usage: tailat TEXT POSITION\n";

/*
 * stdio's own buffers would come from malloc; these cost nothing. On a
 * line-buffered stderr, a message of up to errbuf's size is one write.
 */
char outbuf[BUFSIZ];
char errbuf[4096];

[[noreturn]] void
usage()
{
	(void)fputs(usage_line, stderr);
	exit(2);
}

/*
 * Whether all that was written went out: the error flag, which a failed
 * write set, then the flush and close of what is still buffered. The
 * flag is read first, as fclose ends the stream.
 */
int
close_stdout()
{
	const bool failed = ferror(stdout) != 0;
	if (fclose(stdout) == 0 && !failed)
		return 0;
	(void)fprintf(stderr, "tailat: write error: %s\n", strerror(errno));
	return 1;
}

} // namespace

int
main(int argc, char *argv[])
{
	(void)setvbuf(stdout, outbuf, _IOFBF, sizeof outbuf);
	(void)setvbuf(stderr, errbuf, _IOLBF, sizeof errbuf);

	/* --help and --version are options only as the sole argument. */
	if (argc == 2 && strcmp(argv[1], "--help") == 0) {
		(void)fputs(usage_line, stdout);
		(void)fputs("       tailat --help | --version\n"
		            "Write TEXT from its byte POSITION (1 is the first byte) to its end,\n"
		            "and a newline. See man tailat.\n",
		            stdout);
		return close_stdout();
	}
	if (argc == 2 && strcmp(argv[1], "--version") == 0) {
		(void)puts("tailat " TAILAT_VERSION);
		return close_stdout();
	}
	if (argc < 3)
		usage();
	const tailat::selection s = tailat::select_tail(argv[1], argv[2]);
	if (s.tail != nullptr) {
		(void)puts(s.tail);
		return close_stdout();
	}
	/* The builtin's -v NAME TEXT POSITION, given to the command instead. */
	if (argc >= 5 && strcmp(argv[1], "-v") == 0 && !s.pos.has_digits)
		(void)fputs("tailat: -v NAME assigns a shell variable, which only the bash builtin "
		            "can do: load it with enable -f " TAILAT_BUILTIN_PATH " tailat\n",
		            stderr);
	else if (s.pos.has_digits)
		(void)fprintf(stderr, "tailat: " TAILAT_OUT_OF_RANGE "\n", s.pos.sign,
		              s.pos.ndigits, s.pos.digits, s.end);
	else
		(void)fputs("tailat: " TAILAT_NOT_A_NUMBER "\n", stderr);
	return 1;
}
