#include "run.hpp"

#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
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

// Reads both pipes together: either may fill while the other is waited on.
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

} // namespace

void
set_command(int argc, char **argv)
{
	if (argc > 1)
		command.assign(argv + 1, argv + argc);
	// The runner itself must live through writes to closed pipes; each
	// run chooses what its child does with SIGPIPE.
	(void)std::signal(SIGPIPE, SIG_IGN);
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
	if (setup.to != Out::pipe) {
		close(out[0]);
		out[0] = -1;
	}

	posix_spawn_file_actions_t fa;
	check(posix_spawn_file_actions_init(&fa), "spawn actions");
	check(posix_spawn_file_actions_addopen(&fa, 0, "/dev/null", O_RDONLY, 0), "stdin");
	switch (setup.to) {
	case Out::pipe:
	case Out::broken:
		check(posix_spawn_file_actions_adddup2(&fa, out[1], 1), "stdout");
		break;
	case Out::full:
		check(posix_spawn_file_actions_addopen(&fa, 1, "/dev/full", O_WRONLY, 0), "stdout");
		break;
	case Out::closed:
		check(posix_spawn_file_actions_addclose(&fa, 1), "stdout");
		break;
	}
	if (setup.stderr_closed)
		check(posix_spawn_file_actions_addclose(&fa, 2), "stderr");
	else
		check(posix_spawn_file_actions_adddup2(&fa, err[1], 2), "stderr");

	posix_spawnattr_t attr;
	check(posix_spawnattr_init(&attr), "spawn attributes");
	sigset_t def;
	sigemptyset(&def);
	if (!setup.sigpipe_ignored)
		sigaddset(&def, SIGPIPE);
	check(posix_spawnattr_setsigdefault(&attr, &def), "sigdefault");
	check(posix_spawnattr_setflags(&attr, POSIX_SPAWN_SETSIGDEF), "spawn flags");

	pid_t pid;
	check(posix_spawnp(&pid, argv[0], &fa, &attr, argv.data(), envp.data()), argv[0]);
	posix_spawn_file_actions_destroy(&fa);
	posix_spawnattr_destroy(&attr);
	close(out[1]);
	close(err[1]);

	Result r{};
	drain(out[0], err[0], r);
	int status;
	while (waitpid(pid, &status, 0) < 0)
		if (errno != EINTR)
			die("waitpid");
	r.status = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
	return r;
}

} // namespace tailat_test
