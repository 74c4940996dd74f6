# shellcheck shell=sh
# SPDX-License-Identifier: ISC
# What the scripts of CI, the benchmark and the release share, sourced by
# each: POSIX sh, as release.sh is, and here in packaging/, which a
# source tarball holds. A message starts with $prog, the script's name
# unless it sets another; fail exits with $fail_status, 1 unless set.

# fail MESSAGE...: says MESSAGE on standard error, and exits.
fail() {
	printf '%s: %s\n' "${prog:-${0##*/}}" "$*" >&2
	exit "${fail_status:-1}"
}

# says TEXT: standard input is TEXT and a newline; if not, says what it is.
says() {
	said=$(cat && echo .) || return
	said=${said%.}
	[ "$said" = "$1
" ] && return
	printf '%s: not %s and a newline but %d bytes: %s\n' "${prog:-${0##*/}}" "$1" "${#said}" "$said" >&2
	return 1
}

# quiet LOG COMMAND...: runs COMMAND with its output added to LOG, whose
# last lines are shown if it fails.
quiet() {
	quiet_log=$1
	shift
	"$@" >>"$quiet_log" 2>&1 || {
		tail -n 100 "$quiet_log" >&2
		fail "failed: $*"
	}
}

# bash_version [BASH]: BASH's major.minor version, as 5.2; bash's on PATH
# by default.
bash_version() {
	# shellcheck disable=SC2016 # bash's expansions
	"${1:-bash}" -c 'echo "${BASH_VERSINFO[0]}.${BASH_VERSINFO[1]}"'
}

# quoted_runs: the benchmark runs that README.md quotes, as
# bench/runs/YYYY-MM-DD-COMMIT.md, each once; none when it quotes none.
quoted_runs() {
	{ grep -o 'bench/runs/[0-9]\{4\}-[0-9]\{2\}-[0-9]\{2\}-[0-9a-f]\{12\}\.md' README.md || :; } |
		sort -u
}
