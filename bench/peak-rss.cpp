// peak-rss COMMAND [ARG...]: runs COMMAND with its output thrown away and
// prints the most memory it held resident, in KiB. Built static and small,
// since the kernel counts this process's own pages as the child's until the
// child execs.
#include <fcntl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>

int
main(int argc, char *argv[])
{
	if (argc < 2) {
		(void)std::fputs("usage: peak-rss COMMAND [ARG...]\n", stderr);
		return 2;
	}
	const pid_t pid = fork();
	if (pid == 0) {
		const int null = open("/dev/null", O_WRONLY);
		if (null < 0 || dup2(null, 1) < 0)
			_exit(127);
		execvp(argv[1], argv + 1);
		_exit(127);
	}
	int status = 0;
	struct rusage ru = {};
	if (pid < 0 || wait4(pid, &status, 0, &ru) != pid) {
		std::perror("peak-rss");
		return 1;
	}
	std::printf("%ld\n", ru.ru_maxrss);
	return WIFEXITED(status) && WEXITSTATUS(status) == 0 ? 0 : 1;
}
