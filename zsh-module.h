/*
 * zsh-module.h - between the zsh module's front end, zsh.cpp, and its C
 * layer, zsh-module.c, which alone includes zsh's headers: they do not
 * compile as C++.
 *
 * SPDX-License-Identifier: ISC
 */

#ifndef TAILAT_ZSH_MODULE_H
#define TAILAT_ZSH_MODULE_H

#ifdef __cplusplus
extern "C" {
#endif

/* zsh.cpp: the builtin, given its name and its words, metafied. */
int tailat_zsh_builtin(const char *name, char **args);

/* zsh-module.c: what the builtin asks of the shell. */
void tailat_zsh_warn(const char *name, const char *message);
void tailat_zsh_write_error(const char *name, int error);
/* ARG's bytes as the caller gave them, in place; their count in *LEN. */
char *tailat_zsh_unmetafy(char *arg, int *len);
int tailat_zsh_is_identifier(char *name);
/* VALUE's LEN bytes assigned to NAME as print -v assigns; 0 if done. */
int tailat_zsh_assign(char *name, const char *value, int len);
/* Whether the shell means the builtin to stop: ^C, an error, a break. */
int tailat_zsh_stopped(void);
/* Traps held until the line is written, unless the shell runs them at once. */
void tailat_zsh_hold_traps(void);
void tailat_zsh_run_traps(void);

#ifdef __cplusplus
}
#endif

#endif
