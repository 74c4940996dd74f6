/*
 * tailat - write a text from a given byte position to its end
 *
 * SPDX-License-Identifier: ISC
 */

#include <stdarg.h>
#include <stdio.h>

#include "tailat.h"

namespace {

/* stdio's own buffers would come from malloc; these cost nothing. */
char outbuf[BUFSIZ];
char errbuf[BUFSIZ];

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
	(void)fputs("tailat: ", stderr);
	(void)vfprintf(stderr, format, ap);
	(void)fputc('\n', stderr);
	va_end(ap);
}

} // namespace

int
main(int argc, char *argv[])
{
	(void)setvbuf(stdout, outbuf, _IOFBF, sizeof outbuf);
	/* Line-buffered, a message leaves in one write. */
	(void)setvbuf(stderr, errbuf, _IOLBF, sizeof errbuf);

	const int status = tailat::run(argc, argv, warn, usage);
	return status != 0 ? status : tailat::checked(fclose, warn);
}
