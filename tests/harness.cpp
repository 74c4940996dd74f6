// SPDX-License-Identifier: ISC
#include "harness.hpp"

#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cctype>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <fstream>
#include <iterator>
#include <sstream>
#include <utility>

extern char **environ; // NOLINT(readability-redundant-declaration): POSIX leaves it to us

namespace tailat_test {
namespace {

std::vector<std::string> command = {TAILAT_PATH};
// Whether the command is bash with the builtin loaded (--builtin).
bool builtin = false;
// Whether the command is zsh with the module loaded (--zsh).
bool zsh = false;

// What the module's --help prints.
const char zsh_help[] = "usage: tailat [-v NAME] TEXT POSITION\n"
                        "       tailat --help | --version\n"
                        "Write TEXT from its byte POSITION (1 is the first byte) to its end,\n"
                        "and a newline, or with -v assign that tail to NAME as print -v does.\n"
                        "See man tailat.\n";

// What help tailat shows, and the builtin's --help alone prints.
const char builtin_help[] =
    "tailat: tailat [-v NAME] TEXT POSITION\n"
    "    Write TEXT from its byte POSITION (1 is the first byte) to its end.\n"
    "    \n"
    "    Writes the tail and a newline.  Positions count bytes, never\n"
    "    characters, in every locale: for a TEXT of L bytes, POSITION runs\n"
    "    from 1, its first byte, to L + 1, where the tail is empty.\n"
    "    \n"
    "    POSITION is read as atoi(3) reads it: white space, an optional sign,\n"
    "    then decimal digits; whatever follows the digits is ignored.  With no\n"
    "    digits there, it is not a number.  Words after POSITION are ignored.\n"
    "    \n"
    "    Options:\n"
    "      -v NAME\tassign the tail to shell variable NAME rather than\n"
    "    \t\tdisplay it and a newline on the standard output\n"
    "      --version\tdisplay the version of tailat\n"
    "    \n"
    "    -v is an option only when NAME, TEXT and POSITION follow it, and\n"
    "    --version only as the sole word; otherwise each is TEXT.\n"
    "    \n"
    "    The builtin supports bash 5.0 to 5.3 and loads only into the bash\n"
    "    major.minor version it was built for: after bash is upgraded to\n"
    "    another, build it again and reinstall it.  `man tailat' is the full\n"
    "    reference.\n"
    "    \n"
    "    Exit Status:\n"
    "    Returns 0 if the tail is written or assigned, or --version is given;\n"
    "    1 if POSITION is not a number or is outside 1 to L + 1, a write\n"
    "    fails, or the assignment fails; 2 if an operand is missing, NAME is\n"
    "    not a valid identifier, or --help is given.\n";

[[noreturn]] void
die(const char *what)
{
	(void)std::fprintf(stderr, "tailat_test: %s: %s\n", what, std::strerror(errno));
	std::exit(99);
}

void
check(int rc, const char *what)
{
	if (rc != 0) {
		errno = rc;
		die(what);
	}
}

// The null-ended array of C strings that exec takes.
std::vector<char *>
pointers(std::vector<std::string> &strings)
{
	std::vector<char *> v;
	v.reserve(strings.size() + 1);
	for (std::string &s : strings)
		v.push_back(s.data());
	v.push_back(nullptr);
	return v;
}

// An unnamed regular file, open for reading and writing.
int
temp_file()
{
	std::string name = temp_dir() + "/tailat-out.XXXXXX";
	const int fd = mkostemp(name.data(), O_CLOEXEC);
	if (fd < 0 || unlink(name.c_str()) != 0)
		die(name.c_str());
	return fd;
}

// Writes to the pipe until it takes no more, whole pages first and then
// single bytes, and leaves it in blocking mode unless told otherwise.
// Returns how much it took.
std::size_t
fill(int fd, bool nonblocking)
{
	const int flags = fcntl(fd, F_GETFL);
	if (flags < 0 || fcntl(fd, F_SETFL, flags | O_NONBLOCK) != 0)
		die("fcntl");
	static const char zeros[4096] = {};
	std::size_t n = 0;
	for (const std::size_t chunk : {sizeof zeros, std::size_t{1}}) {
		ssize_t w;
		while ((w = write(fd, zeros, chunk)) > 0)
			n += static_cast<std::size_t>(w);
		if (errno != EAGAIN)
			die("filling a pipe");
	}
	if (!nonblocking && fcntl(fd, F_SETFL, flags) != 0)
		die("fcntl");
	return n;
}

// All the file holds.
std::string
read_file(int fd)
{
	std::string s;
	char buf[65536];
	for (;;) {
		const ssize_t n = pread(fd, buf, sizeof buf, static_cast<off_t>(s.size()));
		if (n < 0 && errno == EINTR)
			continue;
		if (n < 0)
			die("pread");
		if (n == 0)
			return s;
		s.append(buf, static_cast<std::size_t>(n));
	}
}

// Reads both pipes together, either of which may be -1: either may fill
// while the other is waited on.
void
drain(int out, int err, Result &r)
{
	struct pollfd fds[2] = {{out, POLLIN, 0}, {err, POLLIN, 0}};
	std::string *into[2] = {&r.out, &r.err};
	int open = 0;
	for (const struct pollfd &p : fds)
		open += p.fd < 0 ? 0 : 1;
	char buf[65536];
	while (open > 0) {
		if (poll(fds, 2, -1) < 0) {
			if (errno == EINTR)
				continue;
			die("poll");
		}
		for (int i = 0; i < 2; ++i) {
			if (fds[i].fd < 0 || fds[i].revents == 0)
				continue;
			const ssize_t n = read(fds[i].fd, buf, sizeof buf);
			if (n < 0 && errno == EINTR)
				continue;
			if (n < 0)
				die("read");
			if (n == 0) {
				close(fds[i].fd);
				fds[i].fd = -1;
				--open;
			} else {
				into[i]->append(buf, static_cast<std::size_t>(n));
			}
		}
	}
}

// Starts WORDS with standard output on OUT and standard error on ERR
// (-1: closed), standard input on /dev/null, and nothing blocked.
// Every other signal disposition is the runner's: handlers reset, ignored
// signals still ignored, but for DEFAULTED, set back to their defaults.
pid_t
start(std::vector<std::string> &words, char *const *envp, int out, int err,
      const sigset_t &defaulted)
{
	posix_spawn_file_actions_t fa;
	check(posix_spawn_file_actions_init(&fa), "spawn actions");
	check(posix_spawn_file_actions_addopen(&fa, 0, "/dev/null", O_RDONLY, 0), "stdin");
	check(out < 0 ? posix_spawn_file_actions_addclose(&fa, 1)
	              : posix_spawn_file_actions_adddup2(&fa, out, 1),
	      "stdout");
	check(err < 0 ? posix_spawn_file_actions_addclose(&fa, 2)
	              : posix_spawn_file_actions_adddup2(&fa, err, 2),
	      "stderr");

	posix_spawnattr_t attr;
	check(posix_spawnattr_init(&attr), "spawn attributes");
	sigset_t none;
	sigemptyset(&none);
	check(posix_spawnattr_setsigdefault(&attr, &defaulted), "sigdefault");
	check(posix_spawnattr_setsigmask(&attr, &none), "sigmask");
	check(posix_spawnattr_setflags(&attr, POSIX_SPAWN_SETSIGDEF | POSIX_SPAWN_SETSIGMASK),
	      "spawn flags");

	pid_t pid;
	std::vector<char *> argv = pointers(words);
	check(posix_spawnp(&pid, argv[0], &fa, &attr, argv.data(), envp), argv[0]);
	posix_spawn_file_actions_destroy(&fa);
	posix_spawnattr_destroy(&attr);
	return pid;
}

// Whether the child has ended, waiting until it has if told to. It is
// left to be reaped.
bool
ended(pid_t pid, bool wait)
{
	siginfo_t info = {};
	const int how = WEXITED | WNOWAIT | (wait ? 0 : WNOHANG);
	while (waitid(P_PID, static_cast<id_t>(pid), &info, how) != 0)
		if (errno != EINTR)
			die("waitid");
	return info.si_pid != 0;
}

std::string
proc(pid_t pid, const char *file)
{
	std::ifstream in("/proc/" + std::to_string(pid) + "/" + file);
	return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Whether the child is blocked in a system call on its standard output,
// which with a pipe there means a write with no room for it: 1 if so, 0
// if not, and -1 where the kernel does not say. The kernel names the call
// and its arguments only while the process is blocked in it, and says
// "running" otherwise; the first argument is the descriptor.
int
blocked_on_stdout(pid_t pid)
{
	std::istringstream call(proc(pid, "syscall"));
	std::string nr;
	std::string fd;
	if (!(call >> nr))
		return -1;
	call >> fd;
	return nr != "running" && nr != "-1" && fd == "0x1" ? 1 : 0;
}

// The child's state as /proc gives it (R, S, D...), or 0 where it does not.
char
state(pid_t pid)
{
	const std::string stat = proc(pid, "stat");
	const std::size_t paren = stat.rfind(')');
	return paren != std::string::npos && paren + 2 < stat.size() ? stat[paren + 2] : '\0';
}

// Waits until the child is blocked writing to its pipe (true), or has
// ended without (false). Where the kernel does not say what a process is
// blocked in, any sleep has to do, and with no /proc at all, nothing is
// waited for: that can make the row weaker, as the signal may come before
// the write, but never fail it.
bool
wait_blocked(pid_t pid)
{
	for (;;) {
		if (ended(pid, false))
			return false;
		const int blocked = blocked_on_stdout(pid);
		if (blocked > 0 || (blocked < 0 && (state(pid) == 'S' || state(pid) == '\0')))
			return true;
		const struct timespec ms = {0, 1000000};
		(void)nanosleep(&ms, nullptr);
	}
}

} // namespace

void
set_up(int argc, char **argv)
{
	int i = 1;
	for (; i < argc && argv[i][0] == '-'; ++i) {
		if (std::strcmp(argv[i], "--") == 0) {
			++i;
			break;
		}
		if (std::strcmp(argv[i], "--builtin") == 0) {
			builtin = true;
		} else if (std::strcmp(argv[i], "--zsh") == 0) {
			zsh = true;
		} else {
			(void)std::fprintf(stderr, "tailat_test: unknown option %s\n", argv[i]);
			std::exit(2);
		}
	}
	if (i < argc)
		command.assign(argv + i, argv + argc);
	// The runner itself must live through writes to closed pipes. SIGXFSZ
	// is ignored here only for a run to inherit: a spawned program can be
	// given a signal's default, but not told to ignore it.
	(void)std::signal(SIGPIPE, SIG_IGN);
	(void)std::signal(SIGXFSZ, SIG_IGN);
}

Expected
expected(Expected want)
{
	if (zsh) {
		// zsh's warning writes strerror's text from a lower-case letter.
		const std::string write = "tailat: write error: ";
		if (want.err.starts_with(write) && want.err.size() > write.size())
			want.err[write.size()] = static_cast<char>(
			    std::tolower(static_cast<unsigned char>(want.err[write.size()])));
		if (want.err == usage())
			want.err = "tailat: usage: tailat [-v NAME] TEXT POSITION\n";
		if (want.out == help() && want.status == 0)
			want.out = zsh_help;
		return want;
	}
	if (!builtin)
		return want;
	if (want.err == usage())
		want.err = "usage: tailat [-v NAME] TEXT POSITION\n";
	if (want.out == help() && want.status == 0)
		want = {builtin_help, "", 2};
	return want;
}

bool
stderr_matches(const std::string &err, const std::string &want)
{
	// zsh's warning: "tailat: MESSAGE", or where it runs a script, the
	// script's name, a colon, "tailat", the line's number and a colon,
	// then " MESSAGE".
	const std::string name = "tailat: ";
	if (zsh && want.starts_with(name) && err.ends_with(want.substr(name.size() - 1))) {
		std::string head = err.substr(0, err.size() - (want.size() - name.size() + 1));
		if (!head.ends_with(':'))
			return false;
		head.pop_back();
		const std::size_t digits = head.find_last_not_of("0123456789");
		if (digits != std::string::npos && digits + 1 < head.size() && head[digits] == ':')
			head.erase(digits);
		return head == "tailat" || head.ends_with(":tailat");
	}
	if (!(builtin || zsh) || want.empty())
		return err == want;
	return err.size() >= want.size() &&
	       err.compare(err.size() - want.size(), want.size(), want) == 0;
}

bool
builtin_assigns(const std::vector<std::string> &args)
{
	return (builtin || zsh) && args.size() >= 4 && args[0] == "-v";
}

std::string
temp_dir()
{
	const char *dir = std::getenv("TMPDIR");
	return dir != nullptr && *dir != '\0' ? dir : "/tmp";
}

Result
run(const std::vector<std::string> &args, const Setup &setup)
{
	std::vector<std::string> words = command;
	words.insert(words.end(), args.begin(), args.end());
	return spawn(std::move(words), setup);
}

Result
spawn(std::vector<std::string> words, const Setup &setup)
{
	// Spawn attributes set no limits, and a setrlimit here would hold for
	// every thread of the runner: prlimit sets the limit in the child
	// alone. Where the limit's signal ends the tool, it dumps no core.
	if (setup.file_limit != 0)
		words.insert(words.begin(), {"prlimit", "--core=0",
		                             "--fsize=" + std::to_string(setup.file_limit), "--"});

	std::vector<std::string> env_store;
	for (char **e = environ; *e != nullptr; ++e)
		if (setup.locale.empty() || std::strncmp(*e, "LC_ALL=", 7) != 0)
			env_store.emplace_back(*e);
	if (!setup.locale.empty())
		env_store.push_back("LC_ALL=" + setup.locale);
	std::vector<char *> envp = pointers(env_store);

	sigset_t defaulted;
	sigemptyset(&defaulted);
	if (!setup.sigpipe_ignored)
		sigaddset(&defaulted, SIGPIPE);
	if (!setup.sigxfsz_ignored)
		sigaddset(&defaulted, SIGXFSZ);

	int out[2];
	int err[2];
	if (pipe2(out, O_CLOEXEC) != 0 || pipe2(err, O_CLOEXEC) != 0)
		die("pipe");
	int to = out[1]; // the child's standard output, -1 for none
	std::size_t filled = 0;
	switch (setup.to) {
	case Out::pipe:
		break;
	case Out::full:
		if ((to = open("/dev/full", O_WRONLY | O_CLOEXEC)) < 0)
			die("/dev/full");
		break;
	case Out::closed:
		to = -1;
		break;
	case Out::broken:
		close(out[0]);
		out[0] = -1;
		break;
	case Out::file:
		to = temp_file();
		break;
	case Out::full_nonblocking:
	case Out::stalled:
		filled = fill(out[1], setup.to == Out::full_nonblocking);
		break;
	}
	if (to != out[1]) {
		close(out[0]);
		close(out[1]);
		out[0] = -1;
	}

	const pid_t pid =
	    start(words, envp.data(), to, setup.stderr_closed ? -1 : err[1], defaulted);
	close(err[1]);
	if (to >= 0 && setup.to != Out::file)
		close(to);

	if (setup.to == Out::stalled && setup.kill_with != 0 && wait_blocked(pid) &&
	    kill(pid, setup.kill_with) != 0)
		die("kill");
	// Not a byte is read from a full pipe until the tool is done: one would
	// make room. Its few bytes of stderr fit in their pipe meanwhile, and a
	// tool that never ends is left to the test's time limit.
	if (setup.to == Out::full_nonblocking || (setup.to == Out::stalled && setup.kill_with != 0))
		(void)ended(pid, true);
	Result r{};
	drain(out[0], err[0], r);
	r.out.erase(0, filled);

	int status;
	while (waitpid(pid, &status, 0) < 0)
		if (errno != EINTR)
			die("waitpid");
	if (setup.to == Out::file) {
		r.out = read_file(to);
		close(to);
	}
	r.status = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
	r.core_dumped = WIFSIGNALED(status) && WCOREDUMP(status);
	return r;
}

} // namespace tailat_test
