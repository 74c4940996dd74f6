// SPDX-License-Identifier: ISC
#include "run.hpp"

#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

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

// Where execvp would find NAME. The search is made before any fork:
// between fork and exec only async-signal-safe calls may be made, and
// execvp is not one.
std::string
find_program(const std::string &name)
{
	if (name.find('/') != std::string::npos)
		return name;
	const char *path = std::getenv("PATH");
	const std::string dirs = path != nullptr ? path : "/usr/bin:/bin";
	for (std::size_t from = 0;;) {
		const std::size_t end = dirs.find(':', from);
		const std::string dir = dirs.substr(from, end - from);
		std::string file = (dir.empty() ? "." : dir) + "/" + name;
		if (access(file.c_str(), X_OK) == 0)
			return file;
		if (end == std::string::npos)
			break;
		from = end + 1;
	}
	errno = ENOENT;
	die(name.c_str());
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

// What the child is given, all made ready before it is started.
struct Child {
	const char *path;
	char *const *argv;
	char *const *envp;
	int out; // -1: none
	int err; // -1: none
	bool sigpipe_ignored;
	long file_limit;
};

// The child's side of a fork. The runner may have other threads, so only
// async-signal-safe calls from here on; setrlimit is not on POSIX's list,
// but in glibc and musl it is the bare system call.
[[noreturn]] void
become(const Child &c)
{
	const int in = open("/dev/null", O_RDONLY | O_CLOEXEC);
	bool ok = in >= 0 && dup2(in, 0) == 0;
	ok = ok && (c.out < 0 ? close(1) == 0 : dup2(c.out, 1) == 1);
	ok = ok && (c.err < 0 ? close(2) == 0 : dup2(c.err, 2) == 2);

	struct sigaction ignore = {};
	ignore.sa_handler = SIG_IGN;
	struct sigaction dfl = {};
	dfl.sa_handler = SIG_DFL;
	ok = ok && sigaction(SIGPIPE, c.sigpipe_ignored ? &ignore : &dfl, nullptr) == 0;
	ok = ok && sigaction(SIGXFSZ, &ignore, nullptr) == 0;
	sigset_t none;
	ok = ok && sigemptyset(&none) == 0 && sigprocmask(SIG_SETMASK, &none, nullptr) == 0;
	const auto limit = static_cast<rlim_t>(c.file_limit);
	const struct rlimit rl = {limit, limit};
	ok = ok && setrlimit(RLIMIT_FSIZE, &rl) == 0;

	if (ok)
		(void)execve(c.path, c.argv, c.envp);
	static const char msg[] = "tailat_test: cannot start the command\n";
	[[maybe_unused]] const ssize_t n = write(2, msg, sizeof msg - 1);
	_exit(127);
}

// Starts the child. posix_spawn costs far less than fork in a process
// with many threads, as the oracle's is, but sets no limits: only a run
// with a file-size limit is forked.
pid_t
start(const Child &c)
{
	pid_t pid;
	if (c.file_limit != 0) {
		if ((pid = fork()) < 0)
			die("fork");
		if (pid == 0)
			become(c);
		return pid;
	}

	posix_spawn_file_actions_t fa;
	check(posix_spawn_file_actions_init(&fa), "spawn actions");
	check(posix_spawn_file_actions_addopen(&fa, 0, "/dev/null", O_RDONLY, 0), "stdin");
	check(c.out < 0 ? posix_spawn_file_actions_addclose(&fa, 1)
	                : posix_spawn_file_actions_adddup2(&fa, c.out, 1),
	      "stdout");
	check(c.err < 0 ? posix_spawn_file_actions_addclose(&fa, 2)
	                : posix_spawn_file_actions_adddup2(&fa, c.err, 2),
	      "stderr");

	posix_spawnattr_t attr;
	check(posix_spawnattr_init(&attr), "spawn attributes");
	sigset_t def;
	sigemptyset(&def);
	if (!c.sigpipe_ignored)
		sigaddset(&def, SIGPIPE);
	sigset_t none;
	sigemptyset(&none);
	check(posix_spawnattr_setsigdefault(&attr, &def), "sigdefault");
	check(posix_spawnattr_setsigmask(&attr, &none), "sigmask");
	check(posix_spawnattr_setflags(&attr, POSIX_SPAWN_SETSIGDEF | POSIX_SPAWN_SETSIGMASK),
	      "spawn flags");

	check(posix_spawn(&pid, c.path, &fa, &attr, c.argv, c.envp), c.path);
	posix_spawn_file_actions_destroy(&fa);
	posix_spawnattr_destroy(&attr);
	return pid;
}

// Whether the child has ended, leaving it to be waited for.
bool
exited(pid_t pid)
{
	siginfo_t info = {};
	while (waitid(P_PID, static_cast<id_t>(pid), &info, WEXITED | WNOHANG | WNOWAIT) != 0)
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

// Whether SIG is pending for the child and not blocked by it: on its way.
bool
on_its_way(pid_t pid, int sig)
{
	std::istringstream status(proc(pid, "status"));
	unsigned long long pending = 0;
	unsigned long long blocked = 0;
	for (std::string line; std::getline(status, line);) {
		const std::size_t tab = line.find('\t');
		if (tab == std::string::npos)
			continue;
		const std::string key = line.substr(0, tab);
		if (key == "SigPnd:" || key == "ShdPnd:")
			pending |= std::strtoull(line.c_str() + tab + 1, nullptr, 16);
		else if (key == "SigBlk:")
			blocked |= std::strtoull(line.c_str() + tab + 1, nullptr, 16);
	}
	const unsigned long long bit = 1ULL << (sig - 1);
	return (pending & bit) != 0 && (blocked & bit) == 0;
}

void
pause_briefly()
{
	const struct timespec ms = {0, 1000000};
	(void)nanosleep(&ms, nullptr);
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
		if (exited(pid))
			return false;
		const int blocked = blocked_on_stdout(pid);
		if (blocked > 0 || (blocked < 0 && (state(pid) == 'S' || state(pid) == '\0')))
			return true;
		pause_briefly();
	}
}

// Waits until the child has ended. One found blocked writing to a pipe
// nobody reads, with SIG (if not 0) no longer on its way to end it, would
// wait for ever: it is killed, failing its row instead of hanging it.
// SIG is looked for first: once it is taken the child has left its write,
// and if it is then found blocked, it went back to the write. The other
// way round, a write the child was just being woken from could be seen.
void
wait_unless_stuck(pid_t pid, int sig)
{
	while (!exited(pid)) {
		if ((sig == 0 || !on_its_way(pid, sig)) && blocked_on_stdout(pid) > 0) {
			(void)kill(pid, SIGKILL);
			return;
		}
		pause_briefly();
	}
}

} // namespace

void
set_command(int argc, char **argv)
{
	// A -- may end the framework's flags; it is none of the command.
	int first = 1;
	if (first < argc && std::strcmp(argv[first], "--") == 0)
		++first;
	if (first < argc)
		command.assign(argv + first, argv + argc);
	// The runner itself must live through writes to closed pipes; each
	// run chooses what its child does with SIGPIPE.
	(void)std::signal(SIGPIPE, SIG_IGN);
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
	const std::string path = find_program(words[0]);
	std::vector<char *> argv = pointers(words);

	std::vector<std::string> env_store;
	for (char **e = environ; *e != nullptr; ++e)
		if (setup.locale.empty() || std::strncmp(*e, "LC_ALL=", 7) != 0)
			env_store.emplace_back(*e);
	if (!setup.locale.empty())
		env_store.push_back("LC_ALL=" + setup.locale);
	std::vector<char *> envp = pointers(env_store);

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
	    start({path.c_str(), argv.data(), envp.data(), to, setup.stderr_closed ? -1 : err[1],
	           setup.sigpipe_ignored, setup.file_limit});
	close(err[1]);
	if (to >= 0 && setup.to != Out::file)
		close(to);

	Result r{};
	switch (setup.to) {
	case Out::full_nonblocking:
		// Not a byte is read until the tool is done: one would make room.
		// Its few bytes of stderr fit in their pipe meanwhile.
		wait_unless_stuck(pid, 0);
		drain(out[0], err[0], r);
		break;
	case Out::stalled:
		if (wait_blocked(pid) && setup.kill_with != 0) {
			if (kill(pid, setup.kill_with) != 0)
				die("kill");
			wait_unless_stuck(pid, setup.kill_with);
		}
		drain(out[0], err[0], r);
		break;
	default:
		drain(out[0], err[0], r);
	}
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
	return r;
}

} // namespace tailat_test
