// SPDX-License-Identifier: ISC
//
// floor TEXT POSITION: tailat's job with nothing under it, as a yardstick
// for the real builds. No C library and no start-up code: _start hands the
// initial stack to floor_main, which reads POSITION the way tailat does,
// writes the tail and the newline with one writev(2) straight from argv,
// so nothing is copied and no buffer is touched, and leaves by exit_group.
// Nor is TEXT scanned for its end: Linux's execve(2) lays the argument
// strings out one after another, so TEXT ends one byte before POSITION
// starts. Where that does not hold, it counts the bytes instead.
// The status is tailat's (2 for too few arguments, 1 for a position out of
// range or a failed write), without its messages. x86-64 Linux only;
// bench/run.sh builds it with -O2 -static -nostdlib -ffreestanding.
#include <stddef.h>

namespace {

constexpr long sys_writev = 20;
constexpr long sys_exit_group = 231;

struct iovec {
	const char *base;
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

// As tailat reads it: white space, a sign, decimal digits; 0 for anything
// that does not fit in 32 bits.
long
read_position(const char *s)
{
	while (*s == ' ' || (*s >= '\t' && *s <= '\r'))
		++s;
	const bool negative = *s == '-';
	if (*s == '+' || *s == '-')
		++s;
	unsigned long magnitude = 0;
	for (; *s >= '0' && *s <= '9'; ++s)
		if (magnitude <= 0x7fffffffUL)
			magnitude = magnitude * 10 + static_cast<unsigned long>(*s - '0');
	if (magnitude > 0x7fffffffUL)
		return 0;
	const long value = static_cast<long>(magnitude);
	return negative ? -value : value;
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
	const long pos = read_position(argv[2]);
	if (pos < 1 || static_cast<size_t>(pos) > len + 1)
		exit_group(1);

	iovec iov[2] = {{text + (pos - 1), len + 1 - static_cast<size_t>(pos)}, {"\n", 1}};
	iovec *v = iov;
	long n = 2;
	// A pipe or a terminal may take less than all of it at once.
	while (n > 0) {
		long done = syscall3(sys_writev, 1, reinterpret_cast<long>(v), n);
		if (done < 0)
			exit_group(1);
		while (n > 0 && static_cast<size_t>(done) >= v->len) {
			done -= static_cast<long>(v->len);
			++v;
			--n;
		}
		if (n > 0) {
			v->base += done;
			v->len -= static_cast<size_t>(done);
		}
	}
	exit_group(0);
}
