/*
 * core.h - what the command and the shells' builtins share: the reading of
 * POSITION, the range rule, the tail it selects and the texts of the two
 * messages that say why there is none.
 *
 * SPDX-License-Identifier: ISC
 */

#ifndef TAILAT_CORE_H
#define TAILAT_CORE_H

/* C headers alone: the musl build links no C++ library. */
#include <stddef.h>
#include <stdint.h>
#include <string.h>

namespace tailat {

/* POSITION as read, with what its messages show. */
struct position {
	long value;         /* 0 when its magnitude is above 2147483647 */
	bool has_digits;    /* digits follow the white space and sign */
	const char *sign;   /* "-" before a negative's digits, else "" */
	const char *digits; /* the significant digits, or "0" */
	int ndigits;
};

/*
 * Reads POSITION as atoi(3) does in the C locale: white space, one
 * optional sign, then decimal digits up to the first byte that is not one.
 * A value whose magnitude is above 2147483647, -2147483648 included, reads
 * as 0, which no text has a byte at, instead of wrapping into one that may.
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
	p.has_digits = *s >= '0' && *s <= '9';
	/* Zeros change no value; dropped here, they never reach a message. */
	while (*s == '0')
		++s;

	const char *digits = s;
	uint64_t magnitude = 0;
	for (; *s >= '0' && *s <= '9'; ++s)
		if (magnitude <= INT32_MAX)
			magnitude = magnitude * 10 + static_cast<unsigned>(*s - '0');
	/* Digits past the zeros; a zero, -0 too, keeps "" and "0". */
	if (s != digits) {
		p.sign = negative ? "-" : "";
		p.digits = digits;
		p.ndigits = static_cast<int>(s - digits);
	}
	if (magnitude <= INT32_MAX)
		p.value = negative ? -static_cast<long>(magnitude) : static_cast<long>(magnitude);
	return p;
}

/*
 * The two messages that say why there is no tail, each framed by the
 * front end that says it: the range's takes the sign, the count and the
 * digits of POSITION as read, then L + 1.
 */
#define TAILAT_NOT_A_NUMBER "position is not a number"
#define TAILAT_OUT_OF_RANGE "position %s%.*s is out of range (1 to %zu)"

/* The tail that POSITION selects, or null and what its message shows. */
struct selection {
	const char *tail;
	position pos; /* with no tail: not a number unless pos.has_digits */
	size_t end;   /* with no tail and digits: L + 1 */
};

/* The selection at P in a TEXT of LEN bytes, or, when shorter, read to P - 1. */
inline selection
select_at(const char *text, size_t len, position p)
{
	selection s = {nullptr, p, len + 1};
	const size_t before = static_cast<size_t>(p.value - 1);
	if (p.value >= 1 && len >= before)
		s.tail = text + before;
	return s;
}

/*
 * The tail of TEXT that ARG, the POSITION operand as given, selects, or
 * why there is none. Nothing is written.
 */
inline selection
select_tail(const char *text, const char *arg)
{
	const position p = read_position(arg);
	if (!p.has_digits)
		return {nullptr, p, 0};
	/*
	 * TEXT has a byte at POSITION, or ends there, if it has POSITION - 1
	 * bytes before it, and no more of it is read.  Below 1, POSITION - 1
	 * wraps to a count no text reaches, so the length of a TEXT out of
	 * range is the one its message needs.  Only the number read is shown:
	 * the argument's own bytes may be escape sequences meant for the
	 * terminal.
	 */
	return select_at(text, strnlen(text, static_cast<size_t>(p.value - 1)), p);
}

/* The same for a TEXT of LEN bytes, NULs among them, as a zsh string may be. */
inline selection
select_tail(const char *text, size_t len, const char *arg)
{
	const position p = read_position(arg);
	if (!p.has_digits)
		return {nullptr, p, 0};
	return select_at(text, len, p);
}

} // namespace tailat

#endif
