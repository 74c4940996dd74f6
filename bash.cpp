/*
 * tailat as a bash loadable builtin:
 *	enable -f /usr/lib/bash/tailat tailat
 *
 * SPDX-License-Identifier: ISC
 */

#include <dlfcn.h>
#include <errno.h>
#include <stdio.h>
#include <string.h>
#include <sys/uio.h>
#include <unistd.h>

extern "C" {
#include "loadables.h"
#include "version.h"
}

#include "core.h"

/*
 * What differs between bash's versions is chosen by the headers compiled
 * with: their version.h, whose DEFAULT_COMPAT_LEVEL is 52 for 5.2, and the
 * feature macros bash has for a difference. Configure reads the same
 * version.h, to decide whether to build and to say for which bash.
 */
#if !defined(DEFAULT_COMPAT_LEVEL) || DEFAULT_COMPAT_LEVEL < 50 || DEFAULT_COMPAT_LEVEL > 53
// cppcheck-suppress preprocessorErrorDirective ; bash's headers are not cppcheck's to read
#error "bash's version.h names no bash from 5.0 to 5.3"
#endif
#ifndef TAILAT_BASH_DIST
#error "TAILAT_BASH_DIST names the bash that configure found"
#endif

namespace {

constexpr bool
same(const char *a, const char *b)
{
	return *a == *b && (*a == '\0' || same(a + 1, b + 1));
}

} // namespace

static_assert(same(DISTVERSION, TAILAT_BASH_DIST),
              "configure read another bash's version.h than the compiler finds first");

/*
 * Every bash symbol the builtin uses is a weak reference: in a bash that
 * lacks one, enable -f still loads the object and reaches the load hook,
 * which refuses it in its own words instead of the dynamic linker's. The
 * hook also checks each is there.
 */
// clang-format off
#if DEFAULT_COMPAT_LEVEL < 51
#define TAILAT_BASH_VERSIONED(X) X(bind_variable) X(assign_array_element) X(assoc_expand_once)
#elif DEFAULT_COMPAT_LEVEL < 53
#define TAILAT_BASH_VERSIONED(X) X(builtin_bind_variable) X(assoc_expand_once)
#else
#define TAILAT_BASH_VERSIONED(X) X(builtin_bind_variable) X(array_expand_once)
#endif
#define TAILAT_BASH_SYMBOLS(X) \
	X(builtin_error) X(builtin_help) X(builtin_usage) X(sh_chkwrite) X(sh_wrerror) \
	X(sh_invalidid) X(legal_identifier) X(valid_array_reference) \
	X(stupidly_hack_special_variables) X(terminating_signal) X(termsig_handler) \
	X(interrupt_state) X(throw_to_top_level) TAILAT_BASH_VERSIONED(X)
// clang-format on
#define TAILAT_PRAGMA(text) _Pragma(#text)
#define TAILAT_WEAK(symbol) TAILAT_PRAGMA(weak symbol)
TAILAT_WEAK(dist_version)
TAILAT_BASH_SYMBOLS(TAILAT_WEAK)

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
 * spin: the fourth write in a row that writes nothing fails, as gnulib's
 * full_write has it fail, with ENOSPC. bash's zwrite allows three such
 * writes over its whole call; here a write that writes, or that a signal
 * interrupted, starts the count again, as a trapped signal may come at
 * any time.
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

#if DEFAULT_COMPAT_LEVEL < 51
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
#ifdef SET_VFLAGS
	int vflags;
	int bindflags;
	SET_VFLAGS(name->flags, vflags, bindflags);
#else
	const int vflags = assoc_expand_once ? VA_NOEXPAND | VA_ONEWORD : 0;
	const int bindflags = 0;
#endif
	/* 5.3 calls it valid_identifier, and keeps this name too. */
	if (legal_identifier(name->word) == 0 && valid_array_reference(name->word, vflags) == 0) {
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
	 * as bash 5.0 to 5.3 each clear the flag once a builtin returns.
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
#ifdef ARRAYREF_BUILTIN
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
 * differences would load and run, so a builtin built for one is refused
 * by any other, as by a bash that lacks a symbol it uses.
 *
 * Once accepted, the object stays mapped for the life of the shell:
 * enable -d from a trap that runs while the builtin waits on bash (a
 * command substitution in NAME's subscript) would otherwise unmap the
 * code it returns to. A refused one is left to bash to unload, so that
 * one rebuilt at the same path loads in the same shell.
 */
int
tailat_builtin_load(char *name)
{
	if (&builtin_error == nullptr)
		return 0;
	const char *running =
	    &dist_version != nullptr && dist_version != nullptr ? dist_version : "?";
	if (strcmp(running, DISTVERSION) != 0) {
		builtin_error("%s: built for bash %s, not bash %s: rebuild it against this bash",
		              name, DISTVERSION, running);
		return 0;
	}
#define TAILAT_ABSENT(symbol)                                                                      \
	if (&(symbol) == nullptr) {                                                                \
		builtin_error("%s: this bash %s has no %s: rebuild it against this bash", name,    \
		              running, #symbol);                                                   \
		return 0;                                                                          \
	}
	TAILAT_BASH_SYMBOLS(TAILAT_ABSENT)
#undef TAILAT_ABSENT
	Dl_info self;
	if (dladdr(&tailat_struct, &self) != 0 &&
	    dlopen(self.dli_fname, RTLD_LAZY | RTLD_NOLOAD | RTLD_NODELETE) != nullptr)
		return 1;
	const char *why = dlerror();
	builtin_error("%s: cannot keep itself loaded: %s", name,
	              why != nullptr ? why : "not found");
	return 0;
}
}
