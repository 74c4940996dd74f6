// SPDX-License-Identifier: ISC
// LD_PRELOAD=zero_writev ZERO_WRITEV=N: on standard output, the first N
// writev(2) calls write nothing and return 0, as no Linux descriptor does;
// the next is the system's, and any after it fails with EIO, so that a
// line is one call. On any other descriptor writev is the system's.

#include <sys/syscall.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>

// Passed through, never read: <sys/uio.h>, which would declare writev with
// its own parameter names, is not needed.
struct iovec;

namespace {
long calls = 0;
} // namespace

extern "C" ssize_t
writev(int fd, const struct iovec *iov, int iovcnt)
{
	if (fd != STDOUT_FILENO)
		return syscall(SYS_writev, fd, iov, iovcnt);
	const char *zeros = std::getenv("ZERO_WRITEV");
	const long n = zeros != nullptr ? std::strtol(zeros, nullptr, 10) : 0;
	if (++calls <= n)
		return 0;
	if (calls > n + 1) {
		errno = EIO;
		return -1;
	}
	return syscall(SYS_writev, fd, iov, iovcnt);
}
