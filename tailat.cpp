/*
 * tailat - write a text from a given byte position to its end
 *
 * SPDX-License-Identifier: ISC
 */

#include <errno.h>
#include <stdarg.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#define TAILAT_MESSAGE(text) "tailat: " text "\n"
#include "tailat.h"

namespace {

/* stdio's own buffer would come from malloc; this one costs nothing. */
char outbuf[BUFSIZ];

[[noreturn]] void
usage()
{
	(void)fputs(TAILAT_USAGE, stderr);
	exit(2);
}

/* printf-like, as bash's builtin_error is, so that both can say a message. */
void
warn(const char *format, ...) // NOLINT(cert-dcl50-cpp)
{
	va_list ap;

	va_start(ap, format);
	(void)vfprintf(stderr, format, ap);
	va_end(ap);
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
	warn(TAILAT_MESSAGE("write error: %s"), strerror(errno));
	return 1;
}

} // namespace

int
main(int argc, char *argv[])
{
	(void)setvbuf(stdout, outbuf, _IOFBF, sizeof outbuf);

	const char *tail;
	const int status = tailat::select_tail(argc, argv, warn, &tail);
	if (status == 2)
		usage();
	if (status != 0)
		return status;
	if (tail != nullptr)
		(void)puts(tail);
	return close_stdout();
}
