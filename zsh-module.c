/*
 * zsh-module.c - the zsh module's C layer: its features for zmodload,
 * the version it loads into, and zsh's own calls, for zsh.cpp.
 *	zmodload tailat
 *
 * SPDX-License-Identifier: ISC
 */

#define MODULE
#include <zsh/version.h>
#include <zsh/zsh.mdh>

#include "zsh-module.h"

static int
bin_tailat(char *name, char **args, UNUSED(Options ops), UNUSED(int func))
{
	return tailat_zsh_builtin(name, args);
}

/*
 * No option string, and options handled here: zsh passes every word as
 * given, a first "--" too, which the command and the bash builtin take as
 * TEXT.
 */
static struct builtin bintab[] = {
    BUILTIN("tailat", BINF_HANDLES_OPTS, bin_tailat, 0, -1, 0, NULL, NULL),
};

static struct features module_features = {
    bintab, sizeof(bintab) / sizeof(*bintab), NULL, 0, NULL, 0, NULL, 0, 0,
};

void
tailat_zsh_warn(const char *name, const char *message)
{
	zwarnnam(name, "%s", message);
}

void
tailat_zsh_write_error(const char *name, int error)
{
	zwarnnam(name, "write error: %e", error);
}

char *
tailat_zsh_unmetafy(char *arg, int *len)
{
	return unmetafy(arg, len);
}

int
tailat_zsh_is_identifier(char *name)
{
	return isident(name);
}

int
tailat_zsh_assign(char *name, const char *value, int len)
{
	Param pm;

	queue_signals();
	pm = setsparam(name, metafy((char *)value, len, META_DUP));
	unqueue_signals();
	return pm == NULL || errflag ? 1 : 0;
}

int
tailat_zsh_stopped(void)
{
	return errflag || retflag || breaks || contflag;
}

/*
 * zsh queues traps only while it waits for a child, never around a
 * builtin, so none are queued here already.
 */
void
tailat_zsh_hold_traps(void)
{
	queue_traps(0);
}

void
tailat_zsh_run_traps(void)
{
	unqueue_traps();
}

/*
 * What a zsh passes and expects differs between its versions, and some
 * of those differences load without a missing symbol, so a module built
 * for one is refused by any other.
 */
int
setup_(UNUSED(Module m))
{
	const char *running = getsparam("ZSH_VERSION");

	if (running != NULL && strcmp(running, ZSH_VERSION) == 0)
		return 0;
	zwarnnam("tailat", "built for zsh %s, not zsh %s: rebuild it against this zsh", ZSH_VERSION,
	         running != NULL ? running : "without a version");
	return 1;
}

int
features_(Module m, char ***features)
{
	*features = featuresarray(m, &module_features);
	return 0;
}

int
enables_(Module m, int **enables)
{
	return handlefeatures(m, &module_features, enables);
}

int
boot_(UNUSED(Module m))
{
	return 0;
}

int
cleanup_(Module m)
{
	return setfeatureenables(m, &module_features, NULL);
}

int
finish_(UNUSED(Module m))
{
	return 0;
}
