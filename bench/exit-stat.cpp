// SPDX-License-Identifier: ISC
//
// exit-stat COMMAND [ARG...]: runs COMMAND, its standard output thrown
// away, its standard input and environment this process's own, and prints
// what it held at the moment it exits:
//
//   PEAK PRIVATE
//
// PEAK is VmHWM and PRIVATE is RssAnon from /proc/PID/status, both in KiB,
// read while the process is stopped at its exit (PTRACE_EVENT_EXIT): its
// memory is still mapped there, while a zombie's status no longer shows
// any. Both belong to the address space that exec made, so nothing of this
// program's own counts; ru_maxrss would carry in the larger of the two.
// The status is 0 when COMMAND exits 0, 1 otherwise.
#include <fcntl.h>
#include <signal.h>
#include <sys/ptrace.h>
#include <sys/types.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

[[noreturn]] void
fail(const char *what)
{
	(void)std::fprintf(stderr, "exit-stat: %s: %s\n", what, std::strerror(errno));
	std::exit(1);
}

// The value in kB of the line of /proc/PID/status that starts with KEY, or
// -1 when there is none.
long
status_field(pid_t pid, const char *key)
{
	char path[64];
	(void)std::snprintf(path, sizeof path, "/proc/%ld/status", static_cast<long>(pid));
	std::FILE *f = std::fopen(path, "re");
	if (f == nullptr)
		fail(path);
	char line[256];
	long value = -1;
	const size_t keylen = std::strlen(key);
	while (std::fgets(line, sizeof line, f) != nullptr)
		if (std::strncmp(line, key, keylen) == 0) {
			value = std::strtol(line + keylen, nullptr, 10);
			break;
		}
	(void)std::fclose(f);
	return value;
}

} // namespace

int
main(int argc, char *argv[])
{
	if (argc < 2) {
		(void)std::fputs("usage: exit-stat COMMAND [ARG...]\n", stderr);
		return 2;
	}

	const pid_t pid = fork();
	if (pid < 0)
		fail("fork");
	if (pid == 0) {
		const int null = open("/dev/null", O_WRONLY | O_CLOEXEC);
		if (null < 0 || dup2(null, 1) < 0 ||
		    ptrace(PTRACE_TRACEME, 0, nullptr, nullptr) < 0)
			_exit(127);
		execvp(argv[1], argv + 1);
		_exit(127);
	}

	// The first stop is the SIGTRAP that follows a traced exec, before the
	// new image's first instruction.
	int status = 0;
	if (waitpid(pid, &status, 0) != pid)
		fail("waitpid");
	if (!WIFSTOPPED(status) || WSTOPSIG(status) != SIGTRAP) {
		(void)std::fprintf(stderr, "exit-stat: %s did not start\n", argv[1]);
		return 1;
	}
	if (ptrace(PTRACE_SETOPTIONS, pid, nullptr, PTRACE_O_TRACEEXIT | PTRACE_O_EXITKILL) < 0)
		fail("PTRACE_SETOPTIONS");

	long peak = -1;
	long priv = -1;
	int deliver = 0;
	const int exit_stop = SIGTRAP | (PTRACE_EVENT_EXIT << 8);
	for (;;) {
		// NOLINTNEXTLINE(performance-no-int-to-ptr): ptrace takes the signal as its data
		if (ptrace(PTRACE_CONT, pid, nullptr, reinterpret_cast<void *>(deliver)) < 0)
			fail("ptrace");
		deliver = 0;
		if (waitpid(pid, &status, 0) != pid)
			fail("waitpid");
		if (!WIFSTOPPED(status))
			break;
		if (status >> 8 == exit_stop) {
			peak = status_field(pid, "VmHWM:");
			priv = status_field(pid, "RssAnon:");
			if (ptrace(PTRACE_CONT, pid, nullptr, nullptr) < 0)
				fail("ptrace");
			if (waitpid(pid, &status, 0) != pid)
				fail("waitpid");
			break;
		}
		deliver = WSTOPSIG(status);
	}
	(void)std::printf("%ld %ld\n", peak, priv);
	return WIFEXITED(status) && WEXITSTATUS(status) == 0 ? 0 : 1;
}
