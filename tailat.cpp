/*
 * tailat - write a text from a given byte position to its end
 *
 * SPDX-License-Identifier: ISC
 */

#include <errno.h>
#include <stddef.h>
#include <stdint.h>
#include <stdio.h>
#include <string.h>

namespace {

constexpr char usage_line[] = "usage: tailat TEXT POSITION\n";

/* stdio's own buffer would come from malloc; this one costs nothing. */
char outbuf[BUFSIZ];

/* POSITION as read: its value, and its sign and digits for a message. */
struct position {
	long value; /* 0 when it does not fit in 32 bits */
	bool negative;
	const char *digits; /* the significant digits, none for a 0 */
	int ndigits;
};

int
usage()
{
	(void)fputs(usage_line, stderr);
	return 2;
}

/*
 * Reads POSITION as atoi(3) does in the C locale: white space, one
 * optional sign, then decimal digits up to the first byte that is not one.
 * A value that does not fit in 32 bits reads as 0, which no text has a
 * byte at, instead of wrapping into one that may.
 */
position
read_position(const char *s)
{
	position p = {0, false, nullptr, 0};

	while (*s == ' ' || (*s >= '\t' && *s <= '\r'))
		++s;
	p.negative = *s == '-';
	if (*s == '+' || *s == '-')
		++s;
	/* Zeros change no value; dropped here, they never reach a message. */
	while (*s == '0')
		++s;
	p.digits = s;

	uint64_t magnitude = 0;
	for (; *s >= '0' && *s <= '9'; ++s, ++p.ndigits)
		if (magnitude <= INT32_MAX)
			magnitude = magnitude * 10 + static_cast<unsigned>(*s - '0');
	if (magnitude <= INT32_MAX)
		p.value = p.negative ? -static_cast<long>(magnitude) : static_cast<long>(magnitude);
	return p;
}

/*
 * The line may still sit in the buffer: flush it here, where a failure
 * can still change the exit status, rather than in exit().
 */
int
close_stdout()
{
	if (fflush(stdout) == 0 && ferror(stdout) == 0)
		return 0;
	(void)fprintf(stderr, "tailat: write error: %s\n", strerror(errno));
	return 1;
}

} // namespace

int
main(int argc, char *argv[])
{
	(void)setvbuf(stdout, outbuf, _IOFBF, sizeof outbuf);

	if (argc == 2 && strcmp(argv[1], "--help") == 0) {
		(void)printf("%s       tailat --help | --version\n"
		             "Write TEXT from its byte POSITION (1 is the first byte) to its end,\n"
		             "and a newline. See man tailat.\n",
		             usage_line);
		return close_stdout();
	}
	if (argc == 2 && strcmp(argv[1], "--version") == 0) {
		(void)puts("tailat " TAILAT_VERSION);
		return close_stdout();
	}
	if (argc < 3)
		return usage();

	const char *text = argv[1];
	const size_t len = strlen(text);
	const position pos = read_position(argv[2]);

	if (pos.value < 1 || static_cast<size_t>(pos.value) > len + 1) {
		/* Only the number read is shown: the argument's own bytes may be
		 * escape sequences meant for the terminal.  -0 is shown as 0. */
		(void)fprintf(stderr, "tailat: position %s%.*s is out of range (1 to %zu)\n",
		              pos.negative && pos.ndigits > 0 ? "-" : "",
		              pos.ndigits > 0 ? pos.ndigits : 1, pos.ndigits > 0 ? pos.digits : "0",
		              len + 1);
		return 1;
	}

	/* A failed write sets the stream's error flag, which close_stdout reads. */
	(void)puts(text + (pos.value - 1));
	return close_stdout();
}
