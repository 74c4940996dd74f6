// SPDX-License-Identifier: ISC
// The core the command and the builtin share, at the 32-bit boundary at
// its real size: a TEXT of 2147483646 bytes, whose L + 1 is the largest
// POSITION that fits. No argument of the command can be that long, and
// the builtin's needs gigabytes of the shell's memory: here the text is
// one megabyte mapped again and again, its last page a copy ending in NUL.

#include "core.h"

#include <gtest/gtest.h>

#include <sys/mman.h>
#include <unistd.h>

#include <cerrno>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>

namespace {

constexpr std::size_t chunk = std::size_t{1} << 20;
constexpr std::size_t len = INT32_MAX - 1;

class Boundary : public testing::Test {
protected:
	void SetUp() override
	{
		if (sizeof(void *) < 8)
			GTEST_SKIP() << "no room for a 2 GiB text in a 32-bit address space";
		const std::size_t size = len + 2; // 2^31: whole chunks
		void *at = mmap(nullptr, size, PROT_NONE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
		if (at == MAP_FAILED)
			GTEST_SKIP() << "no 2 GiB of address space: " << std::strerror(errno);
		base = static_cast<char *>(at);
		mapped = size;
		const int fd = memfd_create("tailat-text", MFD_CLOEXEC);
		ASSERT_GE(fd, 0) << std::strerror(errno);
		ASSERT_EQ(ftruncate(fd, chunk), 0) << std::strerror(errno);
		void *first = mmap(nullptr, chunk, PROT_READ | PROT_WRITE, MAP_SHARED, fd, 0);
		ASSERT_NE(first, MAP_FAILED) << std::strerror(errno);
		std::memset(first, 'x', chunk);
		ASSERT_EQ(munmap(first, chunk), 0);
		for (std::size_t off = 0; off < size; off += chunk)
			ASSERT_NE(mmap(base + off, chunk, PROT_READ, MAP_SHARED | MAP_FIXED, fd, 0),
			          MAP_FAILED)
			    << std::strerror(errno);
		(void)close(fd);
		// The last page, private: the NUL that ends TEXT at byte len.
		const auto page = static_cast<std::size_t>(sysconf(_SC_PAGESIZE));
		char *last = base + size - page;
		ASSERT_NE(mmap(last, page, PROT_READ | PROT_WRITE,
		               MAP_PRIVATE | MAP_ANONYMOUS | MAP_FIXED, -1, 0),
		          MAP_FAILED)
		    << std::strerror(errno);
		std::memset(last, 'x', page);
		base[len] = '\0';
	}

	void TearDown() override
	{
		if (base != nullptr)
			(void)munmap(base, mapped);
	}

	char *base = nullptr;
	std::size_t mapped = 0;
};

TEST_F(Boundary, LastByte)
{
	const tailat::selection s = tailat::select_tail(base, "2147483646");
	ASSERT_EQ(s.tail, base + len - 1);
	EXPECT_STREQ(s.tail, "x");
}

// The largest POSITION that fits gives the empty tail.
TEST_F(Boundary, Int32MaxIsTheEnd)
{
	const tailat::selection s = tailat::select_tail(base, "2147483647");
	ASSERT_EQ(s.tail, base + len);
	EXPECT_STREQ(s.tail, "");
}

// One more is out of range, and the message's L + 1 is TEXT's.
TEST_F(Boundary, Int32MaxPlus1IsRefused)
{
	const tailat::selection s = tailat::select_tail(base, "2147483648");
	EXPECT_EQ(s.tail, nullptr);
	EXPECT_TRUE(s.pos.has_digits);
	EXPECT_EQ(std::string(s.pos.digits, static_cast<std::size_t>(s.pos.ndigits)), "2147483648");
	EXPECT_EQ(s.end, len + 1);
}

// Digits after 2147483647 make it larger, not 2147483647 still.
TEST_F(Boundary, DigitsAfterInt32MaxAreRefused)
{
	for (const char *arg : {"21474836470", "21474836479", "2147483647000000"}) {
		const tailat::selection s = tailat::select_tail(base, arg);
		EXPECT_EQ(s.tail, nullptr) << arg;
		EXPECT_EQ(s.end, len + 1) << arg;
	}
}

} // namespace
