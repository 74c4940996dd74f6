/*
 * tailat.h - what the command and the bash builtin share: the reading of
 * POSITION, the range rule and the tail it selects.
 *
 * SPDX-License-Identifier: ISC
 */

#ifndef TAILAT_H
#define TAILAT_H

/* C headers alone: the musl build links no C++ library. */
#include <stddef.h>
#include <stdint.h>
#include <stdio.h>
#include <string.h>

namespace tailat {

/*
 * Where a message goes: printf-like. The includer frames each message's
 * format with TAILAT_MESSAGE(TEXT) first, as its say_fn wants it: the
 * command with its name and a newline, the builtin bare, as bash adds its
 * own. A message is one format, so one call of stdio on an unbuffered
 * stderr; how many writes that makes is the C library's: glibc writes one
 * of up to 8 KiB whole, musl splits one of more than about 80 bytes.
 */
typedef void (*say_fn)(const char *format, ...) __attribute__((format(printf, 1, 2)));
#ifndef TAILAT_MESSAGE
#error "define TAILAT_MESSAGE(text) before including tailat.h"
#endif

#define TAILAT_USAGE "usage: tailat TEXT POSITION\n"

/* POSITION as read, with what its messages show. */
struct position {
	long value;         /* 0 when it does not fit in 32 bits */
	bool number;        /* digits follow the white space and sign */
	const char *sign;   /* "-" before a negative's digits, else "" */
	const char *digits; /* the significant digits, or "0" */
	int ndigits;
};

/*
 * Reads POSITION as atoi(3) does in the C locale: white space, one
 * optional sign, then decimal digits up to the first byte that is not one.
 * A value that does not fit in 32 bits reads as 0, which no text has a
 * byte at, instead of wrapping into one that may.
 */
inline position
read_position(const char *s)
{
	position p = {0, false, "", "0", 1};

	while (*s == ' ' || (*s >= '\t' && *s <= '\r'))
		++s;
	const bool negative = *s == '-';
	if (*s == '+' || *s == '-')
		++s;
	p.number = *s >= '0' && *s <= '9';
	/* Zeros change no value; dropped here, they never reach a message. */
	while (*s == '0')
		++s;

	const char *digits = s;
	uint64_t magnitude = 0;
	for (; *s >= '0' && *s <= '9'; ++s)
		if (magnitude <= INT32_MAX)
			magnitude = magnitude * 10 + static_cast<unsigned>(*s - '0');
	if (s != digits) { /* a zero, -0 too, keeps "" and "0" */
		p.sign = negative ? "-" : "";
		p.digits = digits;
		p.ndigits = static_cast<int>(s - digits);
	}
	if (magnitude <= INT32_MAX)
		p.value = negative ? -static_cast<long>(magnitude) : static_cast<long>(magnitude);
	return p;
}

/*
 * One call, its ARGC words in ARGV with the name first, as main takes
 * them. Returns 0 with *TAIL the bytes to write before the newline, or
 * null once --help or --version is written to stdout; 1, having said what
 * is wrong; or 2 when an operand is missing, for the caller to print its
 * own usage. Nothing else is written.
 */
inline int
select_tail(int argc, char *const argv[], say_fn say, const char **tail)
{
	*tail = nullptr;
	if (argc == 2 && strcmp(argv[1], "--help") == 0) {
		(void)fputs(TAILAT_USAGE
		            "       tailat --help | --version\n"
		            "Write TEXT from its byte POSITION (1 is the first byte) to its end,\n"
		            "and a newline. See man tailat.\n",
		            stdout);
		return 0;
	}
	if (argc == 2 && strcmp(argv[1], "--version") == 0) {
		(void)puts("tailat " TAILAT_VERSION);
		return 0;
	}
	if (argc < 3)
		return 2;

	const char *text = argv[1];
	const position pos = read_position(argv[2]);
	if (!pos.number) {
		say(TAILAT_MESSAGE("position is not a number"));
		return 1;
	}
	/*
	 * TEXT has a byte at POSITION, or ends there, if it has POSITION - 1
	 * bytes before it, and no more of it is read.  Below 1, POSITION - 1
	 * wraps to a count no text reaches, so the length of a TEXT out of
	 * range is the one its message needs.  Only the number read is shown:
	 * the argument's own bytes may be escape sequences meant for the
	 * terminal.
	 */
	const size_t before = static_cast<size_t>(pos.value - 1);
	const size_t len = strnlen(text, before);
	if (pos.value < 1 || len < before) {
		say(TAILAT_MESSAGE("position %s%.*s is out of range (1 to %zu)"), pos.sign,
		    pos.ndigits, pos.digits, len + 1);
		return 1;
	}
	*tail = text + before;
	return 0;
}

} // namespace tailat

#endif
