// SPDX-License-Identifier: ISC
// The command as a user meets it: each row runs the real executable and
// compares its standard output, standard error and exit status exactly.

#include "harness.hpp"
#include "positions.hpp"

#include <gtest/gtest.h>

#include <csignal>
#include <ostream>
#include <string>
#include <vector>

namespace {

using tailat_test::Expected;
using tailat_test::help;
using tailat_test::long_spelling;
using tailat_test::needs_builtin;
using tailat_test::not_a_number;
using tailat_test::Out;
using tailat_test::pattern_text;
using tailat_test::range_error;
using tailat_test::Result;
using tailat_test::Setup;
using tailat_test::usage;
using tailat_test::write_error;

struct Case {
	std::string name;
	std::vector<std::string> args;
	std::string out;
	std::string err;
	int status;
	Setup setup{};
};

// A failing row is shown by its name, not as a dump of its bytes.
void
PrintTo(const Case &c, std::ostream *os)
{
	*os << c.name;
}

// Small, but room for the 48-byte file valgrind writes under the same limit.
constexpr long size_limit = 1000;

std::string
all_bytes()
{
	std::string s;
	for (int b = 1; b <= 255; ++b)
		s += static_cast<char>(b);
	return s;
}

const std::string bytes = all_bytes();
const std::string big = pattern_text(131071); // the largest single argument Linux takes
const std::string enospc = write_error("No space left on device");
const std::string efbig = write_error("File too large");
const std::string eagain = write_error("Resource temporarily unavailable");
// Over the limit, under the smallest stdio buffer (musl's 1024 bytes): the
// line is still buffered when close_stdout flushes it.
const std::string over_limit = pattern_text(1020);

std::vector<Case>
cases()
{
	const std::string h = "hello";
	const std::string e_acute = "\xc3\xa9";
	return {
	    // The tail itself.
	    {"first_byte", {h, "1"}, "hello\n", "", 0},
	    {"second_byte", {h, "2"}, "ello\n", "", 0},
	    {"last_byte", {h, "5"}, "o\n", "", 0},
	    {"just_past_end_is_empty", {h, "6"}, "\n", "", 0},
	    {"empty_text", {"", "1"}, "\n", "", 0},
	    {"further_arguments_ignored", {h, "2", "x", "7"}, "ello\n", "", 0},
	    {"blanks_kept", {" a  b ", "1"}, " a  b \n", "", 0},
	    {"newline_passes", {"one\ntwo", "2"}, "ne\ntwo\n", "", 0},
	    {"utf8_next_char", {e_acute + "t" + e_acute, "3"}, "t\xc3\xa9\n", "", 0},
	    // A position counts bytes, so it may fall inside a character.
	    {"utf8_mid_char", {e_acute + "t", "2"}, "\xa9t\n", "", 0},
	    {"text_looks_like_option", {"-n", "1"}, "-n\n", "", 0},
	    // With a POSITION, --help is a TEXT like any other.
	    {"help_as_text", {"--help", "1"}, "--help\n", "", 0},
	    {"version_as_text", {"--version", "1"}, "--version\n", "", 0},

	    // The lenient reading of POSITION.
	    {"plus_sign", {h, "+3"}, "llo\n", "", 0},
	    {"leading_blanks", {h, "   3"}, "llo\n", "", 0},
	    {"every_c_space", {h, " \t\n\v\f\r3"}, "llo\n", "", 0},
	    // The bytes beside the white space and the digits are neither.
	    {"backspace_is_no_space", {h, "\b3"}, "", not_a_number(), 1},
	    {"shift_out_is_no_space", {h, std::string("\x0e") + "3"}, "", not_a_number(), 1},
	    {"slash_is_no_digit", {h, "/3"}, "", not_a_number(), 1},
	    {"colon_is_no_digit", {h, ":3"}, "", not_a_number(), 1},
	    {"slash_ends_digits", {h, "3/"}, "llo\n", "", 0},
	    {"colon_ends_digits", {h, "3:"}, "llo\n", "", 0},
	    // Reading stops at the first byte that is no digit.
	    {"trailing_junk", {h, "3xyz"}, "llo\n", "", 0},
	    {"second_number_ignored", {h, "3 4"}, "llo\n", "", 0},
	    {"leading_zeros", {h, long_spelling("leading_zeros")}, "llo\n", "", 0},

	    // Positions with no byte of TEXT there.
	    {"zero", {h, "0"}, "", range_error("0", 5), 1},
	    {"past_end", {h, "7"}, "", range_error("7", 5), 1},
	    {"negative", {h, "-1"}, "", range_error("-1", 5), 1},
	    // -0 is shown as 0.
	    {"minus_zero", {h, "-0"}, "", range_error("0", 5), 1},
	    {"negative_leading_zeros", {h, "-0005"}, "", range_error("-5", 5), 1},
	    // Zeros are numbers, if none that a byte lies at.
	    {"zeros", {h, "000"}, "", range_error("0", 5), 1},
	    {"zero_then_junk", {h, " +0x"}, "", range_error("0", 5), 1},
	    {"hex_is_not_read", {h, "0x3"}, "", range_error("0", 5), 1},
	    {"empty_text_position_2", {"", "2"}, "", range_error("2", 0), 1},
	    // The message shows the number read, never the argument's bytes.
	    {"junk_not_echoed", {h, "9\x1b[31m"}, "", range_error("9", 5), 1},

	    // No digit right after the white space and the one sign: no number.
	    {"no_digits", {h, "x"}, "", not_a_number(), 1},
	    {"word", {h, "abc"}, "", not_a_number(), 1},
	    {"empty_position", {h, ""}, "", not_a_number(), 1},
	    {"blank_position", {h, " \t"}, "", not_a_number(), 1},
	    {"sign_alone", {h, "+"}, "", not_a_number(), 1},
	    {"minus_alone", {h, "-"}, "", not_a_number(), 1},
	    {"sign_then_letter", {h, "-x"}, "", not_a_number(), 1},
	    {"blank_after_sign", {h, "+ 3"}, "", not_a_number(), 1},
	    {"two_signs", {h, "+-3"}, "", not_a_number(), 1},
	    {"digit_after_letter", {h, "x9"}, "", not_a_number(), 1},
	    // The quotes forgotten: the second word of the text is no position.
	    {"quotes_forgotten", {"hello", "world", "7"}, "", not_a_number(), 1},
	    {"escape_not_echoed", {h, "\x1b[31m2"}, "", not_a_number(), 1},

	    // Numbers at and beyond 32 bits are refused, never wrapped.
	    // The largest value that fits, still past the end of any text.
	    {"int32_max", {h, long_spelling("int32_max")}, "", range_error("2147483647", 5), 1},
	    {"int32_max_plus_1",
	     {h, long_spelling("int32_max_plus_1")},
	     "",
	     range_error("2147483648", 5),
	     1},
	    {"int32_min", {h, long_spelling("int32_min")}, "", range_error("-2147483648", 5), 1},
	    {"int32_min_minus_1",
	     {h, long_spelling("int32_min_minus_1")},
	     "",
	     range_error("-2147483649", 5),
	     1},
	    // 2 modulo 2^32: a reading that wrapped would print "ello".
	    {"wraps_to_2", {h, long_spelling("wraps_to_2")}, "", range_error("4294967298", 5), 1},
	    // Leading zeros, dropped before counting, must not hide the overflow.
	    {"zeros_then_huge",
	     {h, long_spelling("zeros_then_huge")},
	     "",
	     range_error("4294967298", 5),
	     1},
	    {"beyond_64_bits",
	     {h, long_spelling("beyond_64_bits")},
	     "",
	     range_error("99999999999999999999999", 5),
	     1},

	    // Operands and options.
	    {"no_operands", {}, "", usage(), 2},
	    {"one_operand", {h}, "", usage(), 2},
	    // -- ends no options here: it is the TEXT, and POSITION is missing.
	    {"double_dash_alone", {"--"}, "", usage(), 2},
	    // tailat -- -n 2: the -- is TEXT, and -n no position.
	    {"double_dash_is_text", {"--", "-n", "2"}, "", not_a_number(), 1},
	    {"help", {"--help"}, help(), "", 0},
	    {"version", {"--version"}, "tailat " TAILAT_VERSION "\n", "", 0},
	    // The builtin's -v NAME TEXT POSITION: only the builtin assigns.
	    {"v_needs_builtin", {"-v", "x", "hello", "2"}, "", needs_builtin(), 1},
	    {"v_needs_builtin_more_words", {"-v", "x", "hello", "2", "3"}, "", needs_builtin(), 1},
	    // Where NAME reads as a number, -v is TEXT as ever, out of range too.
	    {"v_then_number", {"-v", "2", "hello", "2"}, "v\n", "", 0},
	    {"v_then_number_out_of_range", {"-v", "9", "hello", "2"}, "", range_error("9", 2), 1},
	    // Four words or more, but no -v first: a TEXT and no number.
	    {"quotes_forgotten_more_words", {h, "world", "7", "8"}, "", not_a_number(), 1},
	    {"v_three_words", {"-v", "x", "hello"}, "", not_a_number(), 1},

	    // Every byte but NUL, whatever the locale.
	    {"all_bytes", {bytes, "1"}, bytes + "\n", "", 0},
	    {"all_bytes_from_128", {bytes, "128"}, bytes.substr(127) + "\n", "", 0},
	    {"all_bytes_past_end", {bytes, "257"}, "", range_error("257", 255), 1},
	    // A setlocale call, were one ever added, must not change how bytes are treated.
	    {"all_bytes_c", {bytes, "1"}, bytes + "\n", "", 0, Setup{.locale = "C"}},
	    {"all_bytes_c_utf8", {bytes, "1"}, bytes + "\n", "", 0, Setup{.locale = "C.UTF-8"}},
	    {"all_bytes_c_utf8_from_195",
	     {bytes, "195"},
	     bytes.substr(194) + "\n",
	     "",
	     0,
	     Setup{.locale = "C.UTF-8"}},

	    // The largest argument, larger than any stdio buffer.
	    {"big_whole", {big, "1"}, big + "\n", "", 0},
	    {"big_middle", {big, "65536"}, big.substr(65535) + "\n", "", 0},
	    {"big_just_past_end", {big, "131072"}, "\n", "", 0},
	    {"big_past_end", {big, "131073"}, "", range_error("131073", 131071), 1},

	    // Writes that fail. A row with a _big twin fails at the final flush,
	    // with the whole line in the buffer; its twin, with a text larger than
	    // any stdio buffer, fails inside the write of the line.
	    {"full_device", {h, "1"}, "", enospc, 1, Setup{.to = Out::full}},
	    {"full_device_big", {big, "1"}, "", enospc, 1, Setup{.to = Out::full}},
	    {"full_device_help", {"--help"}, "", enospc, 1, Setup{.to = Out::full}},
	    {"full_device_version", {"--version"}, "", enospc, 1, Setup{.to = Out::full}},
	    {"stdout_closed",
	     {h, "1"},
	     "",
	     write_error("Bad file descriptor"),
	     1,
	     Setup{.to = Out::closed}},
	    // Nowhere to say what failed: the status alone tells.
	    {"stdout_and_stderr_closed",
	     {h, "1"},
	     "",
	     "",
	     1,
	     Setup{.to = Out::closed, .stderr_closed = true}},
	    {"reader_gone_sigpipe_ignored",
	     {h, "1"},
	     "",
	     write_error("Broken pipe"),
	     1,
	     Setup{.to = Out::broken, .sigpipe_ignored = true}},
	    {"reader_gone_sigpipe_default",
	     {h, "1"},
	     "",
	     "",
	     128 + SIGPIPE,
	     Setup{.to = Out::broken}},
	    // With nothing to write, a closed stdout is no error of its own.
	    {"range_error_stdout_closed",
	     {h, "9"},
	     "",
	     range_error("9", 5),
	     1,
	     Setup{.to = Out::closed}},
	    // The limit cuts a write short, then refuses the rest: a short write
	    // taken for a whole one would lose the tail without a word.
	    {"file_size_limit",
	     {over_limit, "1"},
	     over_limit.substr(0, size_limit),
	     efbig,
	     1,
	     Setup{.to = Out::file, .sigxfsz_ignored = true, .file_limit = size_limit}},
	    {"file_size_limit_big",
	     {big, "1"},
	     big.substr(0, size_limit),
	     efbig,
	     1,
	     Setup{.to = Out::file, .sigxfsz_ignored = true, .file_limit = size_limit}},
	    // With SIGXFSZ at its default, the refusal ends the tool: nothing is
	    // said, and what went out before it stays written. (Under valgrind
	    // the limit ends valgrind first, at its own temporary files.)
	    {"file_size_limit_sigxfsz_default",
	     {over_limit, "1"},
	     over_limit.substr(0, size_limit),
	     "",
	     128 + SIGXFSZ,
	     Setup{.to = Out::file, .file_limit = size_limit}},
	    // A full non-blocking pipe: the write fails at once, and is reported, not waited out.
	    {"pipe_full_nonblocking", {h, "1"}, "", eagain, 1, Setup{.to = Out::full_nonblocking}},
	    {"pipe_full_nonblocking_big",
	     {big, "1"},
	     "",
	     eagain,
	     1,
	     Setup{.to = Out::full_nonblocking}},
	    // Ended while blocked on a pipe nobody reads: nothing caught, nothing said.
	    {"sigterm_while_blocked",
	     {big, "1"},
	     "",
	     "",
	     128 + SIGTERM,
	     Setup{.to = Out::stalled, .kill_with = SIGTERM}},
	};
}

class Cli : public testing::TestWithParam<Case> {};

TEST_P(Cli, Row)
{
	const Case &c = GetParam();
	if (tailat_test::builtin_assigns(c.args))
		GTEST_SKIP() << "the builtin assigns; builtin.sh holds it to printf -v";
	const Result r = tailat_test::run(c.args, c.setup);
	const Expected want = tailat_test::expected({c.out, c.err, c.status});
	EXPECT_EQ(r.out, want.out);
	EXPECT_PRED2(tailat_test::stderr_matches, r.err, want.err);
	EXPECT_EQ(r.status, want.status);
	// No row may leave a core behind, wherever the system puts its cores.
	EXPECT_FALSE(r.core_dumped);
}

INSTANTIATE_TEST_SUITE_P(Table, Cli, testing::ValuesIn(cases()),
                         [](const testing::TestParamInfo<Case> &row) { return row.param.name; });

} // namespace
