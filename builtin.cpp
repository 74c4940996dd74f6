/*
 * tailat as a bash loadable builtin:
 *	enable -f /usr/lib/bash/tailat tailat
 *
 * SPDX-License-Identifier: ISC
 */

#include <errno.h>
#include <stdio.h>
#include <string.h>
#include <sys/uio.h>
#include <unistd.h>

extern "C" {
#include "loadables.h"
}

#include "tailat.h"

/* The bash built for, from its pkg-config file: 502 and "5.2" for 5.2. */
#if !defined(TAILAT_BASH) || !defined(TAILAT_BASH_DIST)
#error "TAILAT_BASH and TAILAT_BASH_DIST name the bash built for"
#endif

/*
 * bash may longjmp out of the calls below (QUIT on ^C, an arithmetic
 * error in an integer variable's assignment): nothing here has a
 * destructor to skip.
 */
namespace {

/*
 * TAIL and its newline, in one writev(2) where the descriptor takes them:
 * below stdio, as stdio keeps nothing of a write that a trapped signal
 * interrupts. bash installs its trap handlers without SA_RESTART, so a
 * write that a signal cut short or interrupted is taken up where it
 * stopped, once QUIT has let ^C and a fatal signal act as they would in
 * bash's own builtins; a trap runs once the builtin returns, after the
 * line. What is left to write is never empty, and no descriptor on Linux
 * writes nothing of such a request, but one that did would make this loop
 * spin: after the retries bash's zwrite allows, three, the write fails as
 * gnulib's full_write has it fail, with ENOSPC.
 */
int
write_line(const char *tail)
{
	char newline[] = "\n";
	struct iovec iov[2] = {{const_cast<char *>(tail), strlen(tail)}, {newline, 1}};
	struct iovec *v = iov;
	int left = 2;
	for (int empty = 0;;) {
		const ssize_t n = writev(fileno(stdout), v, left);
		empty = n == 0 ? empty + 1 : 0;
		if (empty > 3)
			errno = ENOSPC;
		if (empty > 3 || (n < 0 && errno != EINTR)) {
			sh_wrerror();
			return EXECUTION_FAILURE;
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
			return EXECUTION_SUCCESS;
		QUIT;
	}
}

/*
 * The tail, or null once bash has said why there is none: it puts its
 * name, the line and ours before a message, and a newline after.
 */
const char *
select_tail(const char *text, const char *position)
{
	const tailat::selection s = tailat::select_tail(text, position);
	if (s.tail == nullptr && s.pos.has_digits)
		builtin_error(TAILAT_OUT_OF_RANGE, s.pos.sign, s.pos.ndigits, s.pos.digits, s.end);
	else if (s.tail == nullptr)
		builtin_error(TAILAT_NOT_A_NUMBER);
	return s.tail;
}

#if TAILAT_BASH < 501
/* 5.0 has no builtin_bind_variable: this is how its printf -v binds. */
SHELL_VAR *
builtin_bind_variable(char *name, char *value, int flags)
{
	SHELL_VAR *v =
	    valid_array_reference(name, assoc_expand_once ? VA_NOEXPAND | VA_ONEWORD : 0) == 0
	        ? bind_variable(name, value, flags)
	        : assign_array_element(name, value, flags | (assoc_expand_once ? ASS_NOEXPAND : 0));
	if (v != nullptr && readonly_p(v) == 0 && noassign_p(v) == 0)
		VUNSETATTR(v, att_invisible);
	return v;
}
#endif

/*
 * tailat -v NAME TEXT POSITION: NAME is taken as the printf -v of the bash
 * built for takes it. The hook that makes a special variable take effect
 * is given the variable bound, as an ordinary assignment gives it: through
 * a nameref, printf -v gives the nameref's own name, and IFS or LC_ALL
 * would keep what the shell read from the value it frees.
 */
int
assign(WORD_DESC *name, const char *text, const char *position)
{
#if TAILAT_BASH >= 502
	int vflags;
	int bindflags;
	SET_VFLAGS(name->flags, vflags, bindflags);
#else
	const int vflags = assoc_expand_once ? VA_NOEXPAND | VA_ONEWORD : 0;
	const int bindflags = 0;
#endif
#if TAILAT_BASH >= 503
	const int identifier = valid_identifier(name->word);
#else
	const int identifier = legal_identifier(name->word);
#endif
	if (identifier == 0 && valid_array_reference(name->word, vflags) == 0) {
		sh_invalidid(name->word);
		return EX_USAGE;
	}
	const char *tail = select_tail(text, position);
	if (tail == nullptr)
		return EXECUTION_FAILURE;
	SHELL_VAR *var = builtin_bind_variable(name->word, const_cast<char *>(tail), bindflags);
	stupidly_hack_special_variables(var != nullptr ? var->name : name->word);
	return var == nullptr || readonly_p(var) || noassign_p(var) ? EXECUTION_FAILURE
	                                                            : EXECUTION_SUCCESS;
}

int
tailat_builtin(WORD_LIST *list)
{
	int words = 0;
	for (const WORD_LIST *w = list; w != nullptr; w = w->next)
		++words;
	const char *first = words > 0 ? list->word->word : nullptr;
	/* -v is an option only as the first of four words or more. */
	if (words >= 4 && strcmp(first, "-v") == 0) {
		const WORD_LIST *text = list->next->next;
		return assign(list->next->word, text->word->word, text->next->word->word);
	}
	/*
	 * --help alone is help tailat, status 2, as for bash's own builtins;
	 * unlike CHECK_HELPOPT, a write that fails is reported.
	 */
	if (words == 1 && strcmp(first, "--help") == 0) {
		builtin_help();
		return sh_chkwrite(EX_USAGE);
	}
	if (words == 1 && strcmp(first, "--version") == 0) {
		(void)puts("tailat " TAILAT_VERSION);
		return sh_chkwrite(EXECUTION_SUCCESS);
	}
	if (words < 2) {
		builtin_usage();
		return EX_USAGE;
	}

	const char *tail = select_tail(first, list->next->word->word);
	if (tail == nullptr)
		return EXECUTION_FAILURE;
	/*
	 * What bash has buffered goes first, checked as its own builtins
	 * check it, and as --help and --version are. sh_chkwrite also drops
	 * what failed to go out and clears the error flag, so that it cannot
	 * come out with a later command's output; no test can show that part,
	 * as bash 5.2 clears the flag itself once a builtin returns.
	 */
	const int flushed = sh_chkwrite(EXECUTION_SUCCESS);
	if (flushed != EXECUTION_SUCCESS)
		return flushed;
	return write_line(tail);
}

char synopsis[] = "tailat [-v NAME] TEXT POSITION";
/*
 * One string, indented as bash's own builtins have theirs: help puts four
 * spaces before it and a newline after it, and help -d shows its first
 * line, newline included.
 */
char doc_text[] = "Write TEXT from its byte POSITION (1 is the first byte) to its end.\n"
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
                  "    not a valid identifier, or --help is given.";
char *doc[] = {doc_text, nullptr};
char builtin_name[] = "tailat";

/*
 * ARRAYREF_BUILTIN, as printf has it from bash 5.2 on: bash then marks the
 * words that are array references as expanded once, which
 * assoc_expand_once needs to take NAME as printf -v takes it.
 */
#if TAILAT_BASH >= 502
constexpr int flags = BUILTIN_ENABLED | ARRAYREF_BUILTIN;
#else
constexpr int flags = BUILTIN_ENABLED;
#endif

} // namespace

extern "C" {
struct builtin tailat_struct = {
    builtin_name, tailat_builtin, flags, doc, synopsis, nullptr,
};

/*
 * enable -f calls this before it takes the builtin. What a bash passes
 * and expects differs between its major.minor versions, and some of those
 * differences load without a missing symbol, so a builtin built for one
 * is refused by any other.
 */
int
tailat_builtin_load(char *name)
{
	if (strcmp(dist_version, TAILAT_BASH_DIST) == 0)
		return 1;
	builtin_error("%s: built for bash %s, not bash %s: rebuild it against this bash", name,
	              TAILAT_BASH_DIST, dist_version);
	return 0;
}
}
