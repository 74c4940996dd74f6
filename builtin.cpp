/*
 * tailat as a bash loadable builtin:
 *	enable -f /usr/lib/bash/tailat tailat
 *
 * SPDX-License-Identifier: ISC
 */

#include <stdio.h>

/* bash's own fpurge, portable where bash is, as its builtins use it. */
#define NEED_FPURGE_DECL
extern "C" {
#include "loadables.h"
}

/* bash puts its name, the line and ours before a message, and a newline after. */
#define TAILAT_MESSAGE(text) text
#include "tailat.h"

namespace {

void
usage()
{
	builtin_usage();
}

int
tailat_builtin(WORD_LIST *list)
{
	/* The words as main would have them: the name, then the first two. */
	char name[] = "tailat";
	char *argv[3] = {name, nullptr, nullptr};
	int argc = 1;
	for (; list != nullptr; list = list->next, ++argc)
		if (argc < 3)
			argv[argc] = list->word->word;

	int status = tailat::run(argc, argv, builtin_error, usage);
	if (status == 0 && (status = tailat::checked(fflush, builtin_error)) != 0) {
		/* The shell's stdout lives on: what failed to go out must not
		 * go out later with another command's output. */
		(void)fpurge(stdout);
		clearerr(stdout);
	}
	return status;
}

char text_position[] = "tailat TEXT POSITION";
char doc_line[] = "Write TEXT from its byte POSITION (1 is the first byte) to its end.";
char *doc[] = {doc_line, nullptr};
char builtin_name[] = "tailat";

} // namespace

extern "C" {
struct builtin tailat_struct = {
    builtin_name, tailat_builtin, BUILTIN_ENABLED, doc, text_position, nullptr,
};
}
