// SPDX-License-Identifier: ISC
//
// floor TEXT POSITION: the least a program can do for tailat's job, as a
// yardstick for the real builds. It writes TEXT from its second byte, and a
// newline, whatever POSITION says: reading POSITION costs a few dozen
// instructions, next to the kernel's exec and exit, which are what a call
// of this size costs. No C library and no start-up code: _start hands the
// initial stack to floor_main, which makes one writev(2) straight from
// argv, so nothing is copied, and leaves by exit_group. Nor is TEXT
// scanned for its end where Linux's execve(2) has laid the argument
// strings out one after another: TEXT then ends one byte before POSITION
// starts. Status 2 for too few arguments, 1 for an empty TEXT or a write
// short or failed, 0 otherwise; no messages. x86-64 Linux only.
#include <stddef.h>

namespace {

constexpr long sys_writev = 20;
constexpr long sys_exit_group = 231;

// Only the kernel reads its members.
struct iovec {
	// cppcheck-suppress unusedStructMember
	const char *base;
	// cppcheck-suppress unusedStructMember
	size_t len;
};

long
syscall3(long nr, long a, long b, long c)
{
	long ret = 0;
	asm volatile("syscall"
	             : "=a"(ret)
	             : "a"(nr), "D"(a), "S"(b), "d"(c)
	             : "rcx", "r11", "memory");
	return ret;
}

[[noreturn]] void
exit_group(int status)
{
	asm volatile("syscall" : : "a"(sys_exit_group), "D"(status) : "rcx", "r11", "memory");
	__builtin_unreachable();
}

} // namespace

asm(".text\n"
    ".globl _start\n"
    ".type _start, @function\n"
    "_start:\n"
    "	xor %ebp, %ebp\n"
    "	mov %rsp, %rdi\n"
    "	and $-16, %rsp\n"
    "	call floor_main\n"
    "	hlt\n");

// SP points at argc, followed by argv and its null pointer.
extern "C" [[noreturn]] void
floor_main(const long *sp)
{
	const long argc = sp[0];
	const char *const *argv = reinterpret_cast<const char *const *>(sp + 1);
	if (argc < 3)
		exit_group(2);

	const char *text = argv[1];
	size_t len = 0;
	if (argv[2] > text && argv[2][-1] == '\0')
		len = static_cast<size_t>(argv[2] - text - 1);
	else
		while (text[len] != '\0')
			++len;
	if (len == 0)
		exit_group(1);

	// One writev: the benchmark gives the floor /dev/null, or a pipe and
	// fewer bytes than PIPE_BUF, which take it whole.
	const iovec iov[2] = {{text + 1, len - 1}, {"\n", 1}};
	if (syscall3(sys_writev, 1, reinterpret_cast<long>(iov), 2) != static_cast<long>(len))
		exit_group(1);
	exit_group(0);
}
