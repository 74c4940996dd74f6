/*
 * tailat - write a text from a given byte position to its end
 */

#include <cerrno>
#include <charconv>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string_view>

namespace {

constexpr char usage_line[] = "usage: tailat TEXT POSITION\n";

/* stdio's own buffer would come from malloc; this one costs nothing. */
char outbuf[BUFSIZ];

int
usage()
{
	(void)std::fputs(usage_line, stderr);
	return 2;
}

/*
 * A line still in the buffer has not been written: flush it here, where
 * a failure can change the exit status, rather than in exit().
 */
int
finish(int written)
{
	if (written >= 0 && std::fflush(stdout) == 0)
		return 0;
	(void)std::fprintf(stderr, "tailat: write error: %s\n", std::strerror(errno));
	return 1;
}

} // namespace

int
main(int argc, char *argv[])
{
	(void)std::setvbuf(stdout, outbuf, _IOFBF, sizeof outbuf);

	if (argc == 2) {
		const std::string_view opt = argv[1];
		if (opt == "--help")
			return finish(std::printf("%sWrite TEXT from its byte POSITION (1 is the "
			                          "first byte) to its end, and a newline.\n",
			                          usage_line));
		if (opt == "--version")
			return finish(std::puts("tailat " TAILAT_VERSION));
	}
	if (argc < 3)
		return usage();

	const char *text = argv[1];
	const std::size_t len = std::strlen(text);

	/*
	 * POSITION is read as atoi(3) reads it, but a value that does not
	 * fit in 32 bits is refused instead of wrapped into a small one.
	 */
	const char *p = argv[2];
	while (*p == ' ' || (*p >= '\t' && *p <= '\r'))
		++p;
	const bool negative = *p == '-';
	if (*p == '+' || *p == '-')
		++p;
	while (p[0] == '0' && p[1] >= '0' && p[1] <= '9')
		++p;
	std::uint32_t pos = 0;
	const auto [end, ec] = std::from_chars(p, p + std::strlen(p), pos);

	/* Only digits reach the message: the argument's own bytes may be
	 * escape sequences meant for the terminal. */
	if (ec != std::errc() || negative || pos < 1 || pos > INT32_MAX || pos - 1 > len) {
		std::string_view digits(p, static_cast<std::size_t>(end - p));
		if (digits.empty())
			digits = "0";
		(void)std::fprintf(stderr, "tailat: position %s%.*s is out of range (1 to %zu)\n",
		                   negative && digits[0] != '0' ? "-" : "",
		                   static_cast<int>(digits.size()), digits.data(), len + 1);
		return 1;
	}

	return finish(std::puts(text + (pos - 1)));
}
