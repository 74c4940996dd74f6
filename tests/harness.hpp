// SPDX-License-Identifier: ISC
// Runs the tool as a separate process and collects what it wrote.
#ifndef TAILAT_TEST_HARNESS_HPP
#define TAILAT_TEST_HARNESS_HPP

#include <algorithm>
#include <atomic>
#include <cstddef>
#include <string>
#include <thread>
#include <vector>

namespace tailat_test {

enum class Out {
	pipe,   // read back by the test
	full,   // /dev/full: every write fails with ENOSPC
	closed, // no standard output at all
	broken, // a pipe whose reader is already gone
	file,   // a regular file, read back once the tool is done
	// A pipe filled to capacity and left non-blocking: every write fails
	// with EAGAIN. Read back, after what filled it, once the tool is done.
	full_nonblocking,
	// A pipe filled to capacity and not read until the tool is blocked
	// writing to it (see Setup::kill_with); then read back after what
	// filled it. The command must run the tool in the process it starts,
	// as exec and the emulators do.
	stalled,
};

// How a run is set up. Every field has a default, so a row names only what
// it changes, in the order declared here:
// Setup{.to = Out::broken, .sigpipe_ignored = true}.
struct Setup {
	Out to = Out::pipe;
	bool stderr_closed = false;
	// The runner ignores SIGPIPE and SIGXFSZ, and a run has each at its
	// default unless it is to ignore it too.
	bool sigpipe_ignored = false;
	bool sigxfsz_ignored = false;
	long file_limit = 0;  // RLIMIT_FSIZE in bytes, when not 0
	int kill_with = 0;    // sent once the tool is blocked on a stalled pipe, when not 0
	std::string locale{}; // LC_ALL for the run, when not empty
};

struct Result {
	std::string out;
	std::string err;
	int status = 0;           // the exit status, or 128 + the signal that ended it
	bool core_dumped = false; // by the kernel's word, wherever the system puts cores
};

// Takes the arguments left after the test framework's own flags: this
// program's options, an optional --, and the command that runs the tool
// (an emulator and its options first, if any). Dies on an unknown option.
void set_up(int argc, char **argv);

// What a run writes to standard output and standard error, and its status.
struct Expected {
	std::string out;
	std::string err;
	int status;
};

// What the command under test gives where the tool gives WANT: WANT, but
// with --builtin, in place of usage(), the builtin's synopsis, which
// bash's builtin_usage writes, and in place of help() and status 0, what
// help tailat shows and status 2, as bash's own builtins answer --help;
// with --zsh, the module's synopsis, its help, and strerror's text from a
// lower-case letter, as zsh's warning writes it.
Expected expected(Expected want);

// Whether ERR is WANT, as expected gives it: byte for byte, or with
// --builtin, WANT after whatever bash puts before it, or with --zsh framed
// as zsh frames a warning (and nothing at all when WANT is empty).
bool stderr_matches(const std::string &err, const std::string &want);

// Whether the command under test is the builtin or the zsh module and
// ARGS its -v NAME TEXT POSITION, which builtin.sh holds to printf -v and
// zsh.sh to print -v.
bool builtin_assigns(const std::vector<std::string> &args);

// $TMPDIR, or /tmp when it is unset or empty.
std::string temp_dir();

// What the command says when an operand is missing.
inline std::string
usage()
{
	return "usage: tailat TEXT POSITION\n";
}

// What the command prints for --help.
inline std::string
help()
{
	return usage() + "       tailat --help | --version\n"
	                 "Write TEXT from its byte POSITION (1 is the first byte) to its end,\n"
	                 "and a newline. See man tailat.\n";
}

// What the command says of the builtin's -v NAME TEXT POSITION.
inline std::string
needs_builtin()
{
	return "tailat: -v NAME assigns a shell variable, which only the bash builtin can do: "
	       "load it with enable -f " TAILAT_BUILTIN_PATH " tailat\n";
}

// What the tool says of a POSITION with no digit where atoi looks for one.
inline std::string
not_a_number()
{
	return "tailat: position is not a number\n";
}

// What the tool says of a position with no byte of a LEN-byte text there.
inline std::string
range_error(const std::string &pos, std::size_t len)
{
	return "tailat: position " + pos + " is out of range (1 to " + std::to_string(len + 1) +
	       ")\n";
}

// What the tool says when writing its standard output fails; REASON is
// strerror's text for the error.
inline std::string
write_error(const std::string &reason)
{
	return "tailat: write error: " + reason + "\n";
}

// LEN bytes in a pattern whose period (251, no NUL) makes any misplaced
// start visible.
inline std::string
pattern_text(std::size_t len)
{
	std::string s(len, '\0');
	for (std::size_t i = 0; i < len; ++i)
		s[i] = static_cast<char>(i % 251 + 1);
	return s;
}

// Runs the tool with these arguments.
Result run(const std::vector<std::string> &args, const Setup &setup = {});

// Runs any program, found on PATH as by execvp.
Result spawn(std::vector<std::string> words, const Setup &setup = {});

// Calls f(0) to f(n - 1), spread over the machine's cores: a run is mostly
// waiting for a process, and under an emulator or a sanitizer a slow one.
template <class F>
void
parallel(std::size_t n, F f)
{
	std::atomic<std::size_t> next{0};
	std::vector<std::thread> threads;
	const unsigned k = std::max(1U, std::thread::hardware_concurrency());
	for (unsigned t = 0; t < k; ++t)
		threads.emplace_back([&] {
			for (std::size_t i; (i = next++) < n;)
				f(i);
		});
	for (std::thread &t : threads)
		t.join();
}

} // namespace tailat_test

#endif
