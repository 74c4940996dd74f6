/*
 * tailat as a zsh module's builtin, the front end of zsh-module.c:
 *	zmodload tailat
 *
 * SPDX-License-Identifier: ISC
 */

#include <errno.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/uio.h>
#include <unistd.h>

#include "core.h"
#include "zsh-module.h"

/*
 * A trap may unload the module while the builtin waits in a call below,
 * to which it returns: the module is linked never to be unmapped.
 */
namespace {

/*
 * What V holds, in writev(2) calls below stdio, as stdio keeps nothing of
 * a write that a signal interrupts. zsh installs its handlers without
 * SA_RESTART: a write that a signal cut short or interrupted is taken up
 * where it stopped, unless the handler has told the shell to stop (^C,
 * as its own builtins stop). Traps wait for the line, as they wait for a
 * command in the foreground, unless TRAPSASYNC runs them at once. A
 * descriptor that writes nothing four times in a row fails, with ENOSPC,
 * as the bash builtin's does.
 */
int
write_all(const char *name, struct iovec *v, int left)
{
	tailat_zsh_hold_traps();
	int status = 0;
	for (int empty = 0;;) {
		const ssize_t n = writev(STDOUT_FILENO, v, left);
		empty = n == 0 ? empty + 1 : 0;
		if (empty > 3)
			errno = ENOSPC;
		if (empty > 3 || (n < 0 && errno != EINTR)) {
			tailat_zsh_write_error(name, errno);
			status = 1;
			break;
		}
		for (auto done = static_cast<size_t>(n < 0 ? 0 : n); left > 0; --left, ++v) {
			if (done < v->iov_len) {
				v->iov_base = static_cast<char *>(v->iov_base) + done;
				v->iov_len -= done;
				break;
			}
			done -= v->iov_len;
		}
		if (left == 0)
			break;
		if (tailat_zsh_stopped() != 0) {
			status = 1;
			break;
		}
	}
	tailat_zsh_run_traps();
	return status;
}

/* LEN bytes at S and a newline. */
int
write_line(const char *name, const char *s, size_t len)
{
	char newline[] = "\n";
	struct iovec iov[2] = {{const_cast<char *>(s), len}, {newline, 1}};
	return write_all(name, iov, 2);
}

/*
 * The tail of TEXT's LEN bytes, or null once zsh has said why there is
 * none. Its warning takes a format of its own: the message is made first.
 */
const char *
select_tail(const char *name, const char *text, size_t len, const char *position)
{
	const tailat::selection s = tailat::select_tail(text, len, position);
	if (s.tail != nullptr)
		return s.tail;
	if (!s.pos.has_digits) {
		tailat_zsh_warn(name, TAILAT_NOT_A_NUMBER);
		return nullptr;
	}
	const size_t size = sizeof TAILAT_OUT_OF_RANGE + static_cast<size_t>(s.pos.ndigits) + 24;
	char *message = static_cast<char *>(malloc(size));
	if (message == nullptr) {
		tailat_zsh_warn(name, strerror(ENOMEM));
		return nullptr;
	}
	(void)snprintf(message, size, TAILAT_OUT_OF_RANGE, s.pos.sign, s.pos.ndigits, s.pos.digits,
	               s.end);
	tailat_zsh_warn(name, message);
	free(message);
	return nullptr;
}

const char help_text[] = "usage: tailat [-v NAME] TEXT POSITION\n"
                         "       tailat --help | --version\n"
                         "Write TEXT from its byte POSITION (1 is the first byte) to its end,\n"
                         "and a newline, or with -v assign that tail to NAME as print -v does.\n"
                         "See man tailat.\n";
const char version_text[] = "tailat " TAILAT_VERSION "\n";

} // namespace

/*
 * tailat [-v NAME] TEXT POSITION: -v is an option only as the first of four
 * words or more, --help and --version only as the sole word. TEXT and
 * POSITION are taken as bytes, NAME as print -v takes it.
 */
extern "C" int
tailat_zsh_builtin(const char *name, char **args)
{
	int words = 0;
	while (args[words] != nullptr)
		++words;
	const bool assigns = words >= 4 && strcmp(args[0], "-v") == 0;
	if (assigns && tailat_zsh_is_identifier(args[1]) == 0) {
		/* As zsh's own modules say it; print -v would abort the script. */
		const size_t size = strlen(args[1]) + 32;
		char *message = static_cast<char *>(malloc(size));
		if (message != nullptr)
			(void)snprintf(message, size, "not an identifier: %s", args[1]);
		tailat_zsh_warn(name, message != nullptr ? message : strerror(ENOMEM));
		free(message);
		return 2;
	}
	if (words == 1 && strcmp(args[0], "--help") == 0) {
		struct iovec v = {const_cast<char *>(help_text), sizeof help_text - 1};
		return write_all(name, &v, 1);
	}
	if (words == 1 && strcmp(args[0], "--version") == 0) {
		struct iovec v = {const_cast<char *>(version_text), sizeof version_text - 1};
		return write_all(name, &v, 1);
	}
	if (words < 2) {
		tailat_zsh_warn(name, "usage: tailat [-v NAME] TEXT POSITION");
		return 2;
	}

	/*
	 * zsh keeps NUL, Meta and its tokens' bytes as two; the bytes that
	 * POSITION is read by, white space, signs and digits, are never among
	 * them.
	 */
	char **operands = assigns ? args + 2 : args;
	int len = 0;
	const char *text = tailat_zsh_unmetafy(operands[0], &len);
	const char *tail = select_tail(name, text, static_cast<size_t>(len), operands[1]);
	if (tail == nullptr)
		return 1;
	const auto rest = static_cast<int>(text + len - tail);
	if (assigns)
		return tailat_zsh_assign(args[1], tail, rest);
	return write_line(name, tail, static_cast<size_t>(rest));
}
