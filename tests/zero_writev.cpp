// SPDX-License-Identifier: ISC
// LD_PRELOAD=zero_writev: writev(2) on standard output writes nothing and
// returns 0, as no Linux descriptor does; on any other descriptor it is
// the system's. A caller that never gives up gets EIO after a thousand
// such calls, so that its test fails with the wrong message, not by hanging.

#include <sys/syscall.h>
#include <unistd.h>

#include <cerrno>

// Passed through, never read: <sys/uio.h>, which would declare writev with
// its own parameter names, is not needed.
struct iovec;

namespace {
int empty_writes = 0;
} // namespace

extern "C" ssize_t
writev(int fd, const struct iovec *iov, int iovcnt)
{
	if (fd != STDOUT_FILENO)
		return syscall(SYS_writev, fd, iov, iovcnt);
	if (++empty_writes > 1000) {
		errno = EIO;
		return -1;
	}
	return 0;
}
