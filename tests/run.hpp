// Runs the tool as a separate process and collects what it wrote.
#ifndef TAILAT_TEST_RUN_HPP
#define TAILAT_TEST_RUN_HPP

#include <string>
#include <vector>

namespace tailat_test {

enum class Out {
	pipe,   // read back by the test
	full,   // /dev/full: every write fails with ENOSPC
	closed, // no standard output at all
	broken, // a pipe whose reader is already gone
};

struct Setup {
	Out to = Out::pipe;
	bool stderr_closed = false;
	bool sigpipe_ignored = false;
	std::string locale; // LC_ALL for the run, when not empty
};

struct Result {
	std::string out;
	std::string err;
	int status; // the exit status, or 128 + the signal that ended it
};

// Takes the operands left after the test framework's own flags: the
// command that runs the tool (an emulator and its options first, if any).
void set_command(int argc, char **argv);

Result run(const std::vector<std::string> &args, const Setup &setup = {});

} // namespace tailat_test

#endif
