// SPDX-License-Identifier: ISC
// The long spellings of POSITION, each once: past the reach of the
// oracle's every short spelling, at and beyond 32 and 64 bits, behind
// zeros and blanks. The table runs those its rows name; the oracle holds
// every one to strtol, in a 9999-byte text.
#ifndef TAILAT_TEST_POSITIONS_HPP
#define TAILAT_TEST_POSITIONS_HPP

#include <string_view>

namespace tailat_test {

struct Spelling {
	std::string_view name;
	const char *text;
};

inline constexpr Spelling long_spellings[] = {
    {"leading_zeros", "0000000000000000000000000003"},
    {"zeros_then_9999", "00000000000000000000000009999"},
    // The end of a 9999-byte text, and just past it.
    {"ten_thousand", "10000"},
    {"ten_thousand_and_one", "10001"},
    {"int32_max", "2147483647"},
    {"int32_max_plus_1", "2147483648"},
    {"int32_min", "-2147483648"},
    {"int32_min_padded", " \t-0000000000002147483648"},
    {"int32_min_minus_1", "-2147483649"},
    // 2 and 0 modulo 2^32, and 1 modulo 2^64.
    {"wraps_to_2", "4294967298"},
    {"wraps_to_0", "4294967296"},
    {"zeros_then_huge", "00004294967298"},
    {"wraps_64_to_1", "18446744073709551617"},
    {"beyond_64_bits", "99999999999999999999999"},
    {"far_beyond_64_bits", "99999999999999999999999999"},
    {"sign_zeros_9999_junk", "+0009999x"},
};

// The spelling called NAME: a name not in the list does not compile.
consteval const char *
long_spelling(std::string_view name)
{
	for (const Spelling &s : long_spellings)
		if (s.name == name)
			return s.text;
	throw "no such long spelling";
}

consteval bool
each_once()
{
	for (const Spelling &a : long_spellings)
		for (const Spelling &b : long_spellings)
			if (&a != &b && (a.name == b.name || std::string_view(a.text) == b.text))
				return false;
	return true;
}
static_assert(each_once(), "a long spelling, or its name, is in the list twice");

} // namespace tailat_test

#endif
