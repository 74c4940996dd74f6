// SPDX-License-Identifier: ISC
// Evidence over inputs nobody picked: random texts and positions held to
// tail(1), and every short spelling of a position held to strtol(3).

#include "harness.hpp"
#include "positions.hpp"

#include <gtest/gtest.h>

#include <cctype>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include <unistd.h>

namespace {

using tailat_test::not_a_number;
using tailat_test::parallel;
using tailat_test::range_error;
using tailat_test::Result;
using tailat_test::run;
using tailat_test::stderr_matches;

// A failure names its input readably, however long or odd its bytes.
std::string
show(const std::string &s)
{
	std::string r = "'";
	for (std::size_t i = 0; i < s.size() && i < 60; ++i) {
		const auto c = static_cast<unsigned char>(s[i]);
		if (c >= 0x20 && c < 0x7f && c != '\\' && c != '\'') {
			r += static_cast<char>(c);
		} else {
			char buf[8];
			(void)std::snprintf(buf, sizeof buf, "\\x%02x", c);
			r += buf;
		}
	}
	r += s.size() > 60 ? "'... (" + std::to_string(s.size()) + " bytes)" : "'";
	return r;
}

std::uint64_t
seed()
{
	if (const char *s = std::getenv("TAILAT_SEED"))
		return std::strtoull(s, nullptr, 10);
	return std::random_device{}();
}

// 3000 unless TAILAT_ORACLE_TRIALS says otherwise, for a slow command.
std::size_t
trial_count()
{
	const char *s = std::getenv("TAILAT_ORACLE_TRIALS");
	return s != nullptr && *s != '\0' ? std::strtoul(s, nullptr, 10) : 3000;
}

struct Trial {
	std::string text;
	std::string spelling;
	std::string value; // what the spelling reads as: "-12", "0", "4294967298"
	bool valid;        // value selects a byte of text, or the end
};

std::string
random_text(std::mt19937_64 &rng)
{
	const char *const wide[] = {"\xc3\xa9", "\xe2\x82\xac", "\xf0\x9f\x98\x80"};
	const std::size_t len = rng() % 200 == 0 ? 131071 - rng() % 3 : rng() % 301;
	std::string s;
	while (s.size() < len) {
		switch (rng() % 10) {
		case 0:
			s += '\n';
			break;
		case 1:
			s += wide[rng() % 3];
			break;
		default:
			s += static_cast<char>(1 + rng() % 255);
		}
	}
	s.resize(len);
	return s;
}

Trial
random_trial(std::mt19937_64 &rng)
{
	Trial t{random_text(rng), {}, {}, false};
	const std::uint64_t end = t.text.size() + 1;
	switch (rng() % 10) {
	case 5:
		break; // no number at all: see below
	case 6:
		t.value = "0";
		break;
	case 7:
		// '-', not "-": g++ 12 takes "-" + a temporary string for an
		// overlapping copy (-Wrestrict) in C++20.
		t.value = '-' + std::to_string(1 + rng() % (end + 10));
		break;
	case 8:
		t.value = std::to_string(end + 1 + rng() % 1000);
		break;
	case 9: {
		// Just past 32 bits, or wrapping back into the text, or far out.
		const std::string far =
		    std::to_string(1 + rng() % 9) + std::to_string(rng()) + std::to_string(rng());
		const std::string huge[] = {
		    std::to_string(2147483648U + rng() % 1000),
		    std::to_string(4294967296U + 1 + rng() % end),
		    far,
		    "-" + far,
		    '-' + std::to_string(2147483649U + rng() % 1000),
		};
		t.value = huge[rng() % 5];
		break;
	}
	default:
		t.value = std::to_string(1 + rng() % end);
		t.valid = true;
	}

	const char *const junk[] = {"x", " 7", "abc", "-1", "+2", ".5", "\x1b[0m", "\n9"};
	while (rng() % 4 == 0)
		t.spelling += " \t\n\v\f\r"[rng() % 6];
	if (t.value.empty()) {
		// No digit right after the white space and the one sign; the
		// last three are numbers unless a sign comes before them.
		const char *const none[] = {"", "x", "abc", ".5", "\x1b[0m9", " 7", "-1", "+2"};
		const bool sign = rng() % 2 == 0;
		if (sign)
			t.spelling += "+-"[rng() % 2];
		t.spelling += none[rng() % (sign ? 8 : 5)];
		return t;
	}
	std::string digits = t.value;
	if (digits[0] == '-') {
		t.spelling += '-';
		digits.erase(0, 1);
	} else if (rng() % 3 == 0) {
		t.spelling += '+';
	}
	if (rng() % 4 == 0)
		t.spelling += std::string(rng() % 30, '0');
	t.spelling += digits;
	if (rng() % 3 == 0)
		t.spelling += junk[rng() % 8];
	return t;
}

TEST(Oracle, RandomTextsMatchTail)
{
	const std::uint64_t s = seed();
	std::mt19937_64 rng(s);
	std::vector<Trial> trials(trial_count());
	for (Trial &t : trials)
		t = random_trial(rng);

	std::string dir = tailat_test::temp_dir() + "/tailat-oracle.XXXXXX";
	ASSERT_NE(mkdtemp(dir.data()), nullptr) << dir << ": " << std::strerror(errno);
	std::vector<Result> got(trials.size());
	std::vector<Result> want(trials.size());
	parallel(trials.size(), [&](std::size_t i) {
		const Trial &t = trials[i];
		got[i] = run({t.text, t.spelling});
		if (!t.valid)
			return;
		const std::string file = dir + "/" + std::to_string(i);
		std::FILE *f = std::fopen(file.c_str(), "wb");
		if (f == nullptr ||
		    std::fwrite(t.text.data(), 1, t.text.size(), f) != t.text.size() ||
		    std::fclose(f) != 0)
			std::abort();
		want[i] = tailat_test::spawn({"tail", "-c", "+" + t.value, file});
		want[i].out += '\n';
		unlink(file.c_str());
	});
	rmdir(dir.c_str());

	int failures = 0;
	for (std::size_t i = 0; i < trials.size() && failures < 10; ++i) {
		const Trial &t = trials[i];
		const Result &r = got[i];
		bool ok;
		if (t.valid) {
			ok = want[i].status == 0 && r.out == want[i].out &&
			     stderr_matches(r.err, "") && r.status == 0;
		} else {
			const std::string err =
			    t.value.empty() ? not_a_number() : range_error(t.value, t.text.size());
			ok = r.out.empty() && stderr_matches(r.err, err) && r.status == 1;
		}
		if (!ok) {
			++failures;
			ADD_FAILURE()
			    << "TAILAT_SEED=" << s << " repeats this; case " << i << ": tailat "
			    << show(t.text) << " " << show(t.spelling) << "\n  reads as " << t.value
			    << "\n  stdout " << show(r.out) << "\n  stderr " << show(r.err)
			    << "\n  status " << r.status << "\n  tail gave " << show(want[i].out);
		}
	}
}

// Beyond 32 bits strtol has no reading for the message, which shows the
// digits that strtol read up to END, without their leading zeros, and
// their sign if it is a minus.
std::string
beyond(const std::string &spelling, const char *end)
{
	const char *first = end;
	while (first > spelling.c_str() && std::isdigit(static_cast<unsigned char>(first[-1])) != 0)
		--first;
	const bool minus = first > spelling.c_str() && first[-1] == '-';
	while (*first == '0')
		++first;
	return std::string(minus ? "-" : "").append(first, end);
}

TEST(Oracle, EveryShortSpellingReadsAsStrtol)
{
	// Long enough that every reading from 1 to 9999 is a valid position.
	const std::string text = tailat_test::pattern_text(9999);

	const std::string alphabet = " \t+-039x";
	std::vector<std::string> spellings;
	for (std::size_t len = 1, count = 8; len <= 4; ++len, count *= 8)
		for (std::size_t n = 0; n < count; ++n) {
			std::string s;
			for (std::size_t k = 0, m = n; k < len; ++k, m /= 8)
				s += alphabet[m % 8];
			spellings.push_back(s);
		}
	ASSERT_EQ(spellings.size(), 8U + 64 + 512 + 4096);
	for (const tailat_test::Spelling &s : tailat_test::long_spellings)
		spellings.emplace_back(s.text);

	std::vector<Result> got(spellings.size());
	parallel(spellings.size(), [&](std::size_t i) { got[i] = run({text, spellings[i]}); });

	int failures = 0;
	for (std::size_t i = 0; i < spellings.size() && failures < 10; ++i) {
		errno = 0;
		char *end = nullptr;
		const long v = std::strtol(spellings[i].c_str(), &end, 10);
		const bool number = end != spellings[i].c_str();
		const bool fits = errno != ERANGE && v >= INT32_MIN && v <= INT32_MAX;
		Result want{
		    "",
		    range_error(fits ? std::to_string(v) : beyond(spellings[i], end), text.size()),
		    1};
		if (!number)
			want.err = not_a_number();
		else if (fits && v >= 1 && static_cast<std::size_t>(v) <= text.size() + 1)
			want = {text.substr(static_cast<std::size_t>(v) - 1) + "\n", "", 0};
		const Result &r = got[i];
		const bool ok =
		    r.out == want.out && stderr_matches(r.err, want.err) && r.status == want.status;
		if (!ok) {
			++failures;
			ADD_FAILURE()
			    << "position " << show(spellings[i]) << ": strtol reads " << v
			    << (fits ? "" : " (beyond 32 bits)") << "\n  stdout " << show(r.out)
			    << "\n  stderr " << show(r.err) << "\n  status " << r.status;
		}
	}
}

} // namespace
