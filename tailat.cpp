/*
 * tailat - write a text from a given byte position to its end
 *
 * SPDX-License-Identifier: ISC
 */

#include <stdarg.h>
#include <stdio.h>

#define TAILAT_MESSAGE(text) "tailat: " text "\n"
#include "tailat.h"

namespace {

/* stdio's own buffer would come from malloc; this one costs nothing. */
char outbuf[BUFSIZ];

void
usage()
{
	(void)fputs(TAILAT_USAGE, stderr);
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

} // namespace

int
main(int argc, char *argv[])
{
	(void)setvbuf(stdout, outbuf, _IOFBF, sizeof outbuf);

	const int status = tailat::run(argc, argv, warn, usage);
	return status != 0 ? status : tailat::checked(fclose, warn);
}
