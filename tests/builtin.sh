#!/bin/sh
# SPDX-License-Identifier: ISC
# Usage: builtin.sh LOADABLE TAILAT [ZERO_WRITEV]
# The bash builtin leaves the shell as it found it: its line comes in
# order with the shell's own output, a failed write is reported and the
# next command writes normally, no signal disposition changes, and 20,000
# calls in one shell do not make it grow. tailat -v NAME assigns as
# printf -v does. A trapped signal while the line is blocked on a full
# pipe, before any of it is written or after a page, loses no byte and
# writes none twice, for the builtin and for the command TAILAT; on a
# terminal, ^C during that write returns to the prompt and SIGHUP ends the
# shell. ZERO_WRITEV, preloaded, makes writev(2) write nothing a given
# number of times, then once, then fail.
# Each script below is bash's to expand, so it is in single quotes.
# shellcheck disable=SC2016
set -eu
abs() { case $1 in /*) printf '%s\n' "$1" ;; *) printf '%s\n' "$PWD/$1" ;; esac; }
loadable=$(abs "$1")
tailat=$(abs "$2")
zero_writev=${3:+$(abs "$3")}
export LC_ALL=C

fail() { printf 'builtin: %s\n' "$*" >&2; exit 1; }
command -v bash >/dev/null || { echo "builtin: skipped: bash is not installed"; exit 77; }
skipped=
skip() { skipped="${skipped:+$skipped; }$1"; }
work=$(mktemp -d "${TMPDIR:-/tmp}/tailat-builtin.XXXXXX")
# What runs in the background, until waited for: on any exit it is killed,
# and the script's own children waited for, so that nothing outlives it.
pids=
trap 'kill -s KILL $pids 2>/dev/null || :; wait; rm -rf "$work"' EXIT
# reaped PID: PID is gone, not to be killed.
reaped() {
	left=
	for p in $pids; do
		[ "$p" = "$1" ] || left="$left $p"
	done
	pids=$left
}
# in_bash SCRIPT [ARG...]: SCRIPT run by bash with the builtin loaded,
# as line 2 on, $1 on the ARGs.
loaded() { printf "enable -f '%s' tailat || exit 99\n%s\n" "$loadable" "$1"; }
in_bash() {
	script=$1
	shift
	bash -c "$(loaded "$script")" tailat "$@"
}
# What bash puts before the builtin's messages on that line 2, which bash
# 5.0 numbers 1.
line=$(bash -c ':
echo "$LINENO"')
at="tailat: line $line: tailat"

# Each symbol the builtin takes from bash, one the running bash defines,
# is a weak reference, so that a bash lacking one still loads it and its
# hook refuses that bash in its own words.
exe=$(bash -c 'readlink "/proc/$$/exe"; :' 2>/dev/null) || exe=
if ! command -v nm >/dev/null; then
	skip "the builtin's references to bash: no nm"
elif [ -z "$exe" ]; then
	skip "the builtin's references to bash: no /proc/PID/exe"
else
	nm -D --defined-only "$exe" >"$work/nm.bash" || fail "nm $exe failed"
	nm -D --undefined-only "$loadable" >"$work/nm" || fail "nm $loadable failed"
	# bash's own carry no version, unlike the C library's copies in it.
	strong=$(awk 'FNR == NR { if ($NF !~ /@/) own[$NF] = 1; next } $1 == "U" && own[$2] { print $2 }' \
		"$work/nm.bash" "$work/nm")
	[ -z "$strong" ] || fail "bash symbols that are not weak references: $strong"
fi

got=$(in_bash 'echo a; tailat xbx 2; echo c; tailat hello 9 2>/dev/null; echo "s=$?"; tailat yd 2' | od -An -c)
want=$(printf 'a\nbx\nc\ns=1\nd\n' | od -An -c)
[ "$got" = "$want" ] || fail "out of order with echo: $got"

# A failed write is status 1 and the next call writes, both for the line
# and for what goes through bash's stdio.
got=$(in_bash 'tailat lost 1 >/dev/full; echo "s=$?"; tailat --help >/dev/full; echo "s=$?"; tailat kept 1; echo "s=$?"' 2>&1)
want="$at: write error: No space left on device
s=1
$at: write error: No space left on device
s=1
kept
s=0"
[ "$got" = "$want" ] || fail "after a failed write: $got"

# The line is one writev, whatever it holds. One that writes nothing of
# it is tried again three times in a row, as bash's zwrite tries, then it
# is a write error with ENOSPC, as gnulib's full_write reports it. Each
# row is ZEROS|WANT: ZERO_WRITEV's first ZEROS calls write nothing, and
# any after the one that writes fails.
if [ -n "$zero_writev" ]; then
	while IFS='|' read -r zeros want; do
		got=$(env LD_PRELOAD="$zero_writev" ZERO_WRITEV="$zeros" bash -c "$(loaded 'tailat hello 1; echo "s=$?"')" tailat 2>&1)
		want=$(printf '%b' "$want" | sed "s/^@/$at/")
		[ "$got" = "$want" ] || fail "a writev that writes nothing $zeros times: $got"
	done <<'EOF'
0|hello\ns=0
3|hello\ns=0
4|@: write error: No space left on device\ns=1
EOF
else
	skip "a writev that writes nothing: no ZERO_WRITEV"
fi

# help tailat as bash's own builtins have it: the synopsis, then the doc,
# which ends in a line of text, not an empty one; help -d shows the doc's
# first line and ends it, as for bash's own. tailat --help alone prints
# what help prints, status 2, as bash's own do (the table holds its bytes).
got=$(in_bash 'help tailat >"$1/help"; tailat --help >"$1/--help"; echo "s=$?"' "$work")
[ "$got" = s=2 ] || fail "tailat --help: $got"
cmp -s "$work/help" "$work/--help" || fail "tailat --help is not help tailat: $(cat "$work/--help")"
got=$(sed -n 1p "$work/help")
[ "$got" = "tailat: tailat [-v NAME] TEXT POSITION" ] || fail "help tailat begins: $got"
got=$(sed -n '$p' "$work/help")
case $got in *[!\ ]*) ;; *) fail "help tailat ends in an empty line" ;; esac
got=$(in_bash 'help -d tailat; echo .')
want="tailat - Write TEXT from its byte POSITION (1 is the first byte) to its end.
."
[ "$got" = "$want" ] || fail "help -d tailat: $got"

# tailat -v NAME TEXT POSITION against printf -v NAME %s "${TEXT:POSITION-1}":
# the same variable afterwards, status and messages, printf's name aside.
# A row is SETUP|NAME|TEXT|POSITION|SHOW: TEXT the inside of bash's $'...',
# the call in place of @ in SETUP (after it, without one), then SHOW.
# v_rows QUOTE [OPTION]: the rows on standard input, NAME between QUOTEs
# in both calls, under shopt -s OPTION when one is given. The calls run
# in an empty directory, where no unquoted NAME matches a file.
mkdir "$work/empty"
v_rows() {
	n=0
	while IFS='|' read -r setup name text pos show; do
		n=$((n + 1))
		case $setup in *@*) ;; *) setup="$setup; @" ;; esac
		for call in "tailat -v $1$name$1 \"\$t\" $pos" "printf -v $1$name$1 %s \"\${t:$pos-1}\""; do
			(cd "$work/empty" && in_bash "${2:+shopt -s $2; }t=\$'$text'; ${setup%%@*}$call${setup#*@}; echo \"s=\$?\"
$show") >"$work/v.${call%% *}" 2>&1 || :
		done
		sed 's/printf: /tailat: /' "$work/v.printf" | cmp -s "$work/v.tailat" - ||
			fail "-v${2:+ under $2}, row $n ($name): tailat gave '$(cat "$work/v.tailat")', printf '$(cat "$work/v.printf")'"
		rm -f "$work"/v.*
	done
}
v_rows "'" <<'EOF'
x=old|x|hello|2|declare -p x
:|x|hello|6|declare -p x
:|x|ab\n\n|1|declare -p x
:|x|\351t\377|2|declare -p x
f() { local x=in; @; declare -p x; }; x=out; f|x|hello|3|declare -p x
a=(p q)|a[3]|hello|2|declare -p a
a=(p q); i=1|a[i+1]|hello|2|declare -p a
a=(p q r)|a[-1]|hello|2|declare -p a
a=(p q)|a[-5]|hello|2|declare -p a
declare -A m|m[key]|hello|2|declare -p m
declare -A m|m[a b]|hello|2|declare -p m
declare -A m; k=z|m[$k]|hello|2|declare -p m
declare -n r=x|r|hello|2|declare -p x
a=(); declare -n r=a[2]|r|hello|2|declare -p a
declare -i n|n|x1+2|2|declare -p n
declare -u u|u|hello|2|declare -p u
declare -l l|l|HeLLo|2|declare -p l
readonly ro=1|ro|hello|2|declare -p ro
:|IFS|x,|2|s="a,b c"; set -- $s; echo $#
:|1x|hello|2|:
:|a b|hello|2|:
:||hello|2|:
:|a[|hello|2|:
:|-x|hello|2|:
:|GROUPS|hello|2|declare -p GROUPS
declare -A m|m[a"]"b]|hello|2|declare -p m
declare -A m|m[c]d]|hello|3|declare -p m
declare -A m; k=z; declare -n r='m[$k]'|r|hello|2|declare -p m
export x=old|x|hello|2|printenv x; declare -p x
readonly ro_unset|ro_unset|hello|2|compgen -v ro_unset; declare -p ro_unset
EOF

# Under assoc_expand_once bash expands a subscript once, and marks a
# builtin's words that printf's flag says may be array references, as a
# script writes them: unquoted. Each row below differs from printf -v
# without that flag, or is a subscript that must not be expanded again.
v_rows "" assoc_expand_once <<'EOF'
declare -A m; k='x]y'|m[$k]|hello|2|declare -p m
declare -A m; k=']'|m["$k"]|hello|2|declare -p m
declare -A m|m[\]]|hello|2|declare -p m
a=(1 2)|a[a[0]]|hello|2|declare -p a
a=(1 2)|a[[0]]|hello|2|declare -p a
declare -A m; k='a b'|m["$k"]|hello|2|declare -p m
declare -A m|m[@]|hello|2|declare -p m
declare -A m|m[*]|hello|2|declare -p m
declare -A m|m[$(echo k)]|hello|2|declare -p m
declare -A m; k='$(echo x)'|m[$k]|hello|2|declare -p m
a=(p q); i='1+1'|a[$i]|hello|2|declare -p a
a=(p q r)|a[-1]|hello|2|declare -p a
declare -A m|m[c]d]|hello|3|declare -p m
declare -A m; k=z; declare -n r='m[$k]'|r|hello|2|declare -p m
declare -A m; k='a b'; declare -n r='m[$k]'|r|hello|2|declare -p m
EOF

# Through a nameref, a special variable takes effect as its assignment
# does, where printf -v leaves bash reading the value it freed; as bash
# 5.0 has the same fault in an ordinary assignment through a nameref, each
# row is held to the direct one: IFS=x:y, LC_ALL=C. Under valgrind, where
# it is installed, with no invalid read.
# A bash built with its own malloc is not clean under valgrind by itself.
valgrind=
if ! command -v valgrind >/dev/null; then
	skip "the nameref rows under valgrind: valgrind is not installed"
elif ! valgrind -q --log-file="$work/grind" bash -c : || [ -s "$work/grind" ]; then
	skip "the nameref rows under valgrind: bash alone is not clean under it"
else
	valgrind=yes
fi
rm -f "$work/grind"
grind() { if [ -n "$valgrind" ]; then valgrind -q --log-file="$work/grind" "$@"; else "$@"; fi; }
while IFS='|' read -r setup name value show; do
	grind bash -c "$(loaded "$setup; declare -n r=$name; tailat -v r $value 1; $show")" tailat >"$work/v.r" 2>&1 || :
	bash -c "$setup; $name=$value; $show" >"$work/v.$name" 2>&1 || :
	cmp -s "$work/v.r" "$work/v.$name" ||
		fail "-v through a nameref to $name gave '$(cat "$work/v.r")', not '$(cat "$work/v.$name")'"
	[ ! -s "$work/grind" ] || fail "-v through a nameref to $name, under valgrind: $(sed -n '1,3p' "$work/grind")"
	rm -f "$work"/v.* "$work/grind"
done <<'EOF'
:|IFS|x:y|s="a:b c"; set -- $s; printf "<%s>" "$@"
LC_ALL=C.UTF-8|LC_ALL|C|s=$'\303\251'; echo "${#s}"
EOF

# A trap that unloads the builtin while it waits on bash, in a command
# substitution in NAME's subscript, leaves it the code it returns to.
got=$(in_bash 'trap "enable -d tailat" USR1; tailat -v "a[\$(kill -s USR1 \$\$)0]" hello 2; echo "s=$?"; declare -p a' 2>&1) || :
want='s=0
declare -a a=([0]="ello")'
[ "$got" = "$want" ] || fail "enable -d in a trap during the call: '$got'"

# What printf -v cannot show: the command's checks, NAME first; and the
# words, where -v is an option only as the first of four or more.
while IFS='|' read -r call want; do
	got=$(in_bash "x=old; $call; echo \"s=\$? x=\$x\"" 2>&1)
	want=$(printf '%b' "$want" | sed "s/^@/$at/")
	[ "$got" = "$want" ] || fail "$call: got '$got', not '$want'"
done <<'EOF'
tailat -v x hello 9|@: position 9 is out of range (1 to 6)\ns=1 x=old
tailat -v x hello 3rd|s=0 x=llo
tailat -v x hello abc|@: position is not a number\ns=1 x=old
tailat -v 1x hello abc|@: `1x': not a valid identifier\ns=2 x=old
readonly x; tailat -v x hello 9|@: position 9 is out of range (1 to 6)\ns=1 x=old
tailat -v x hello 2 more|s=0 x=ello
tailat -v x hello|@: position is not a number\ns=1 x=old
tailat -v x|@: position is not a number\ns=1 x=old
tailat -v|tailat: usage: tailat [-v NAME] TEXT POSITION\ns=2 x=old
tailat -vx 2 a b|vx\ns=0 x=old
tailat -- -v x hello 2|@: position is not a number\ns=1 x=old
set -o posix; x=new tailat hello 1|hello\ns=0 x=old
set -o posix; x=new tailat -v y hello 1|s=0 x=old
EOF

# blocked PID: PID, or a child of it, sleeps writing to a pipe, as the
# kernel's name for where it sleeps says. Where it gives no name, a sleep
# in a system call on the descriptor of standard output has to do.
blocked() {
	for p in "$1" $(cat "/proc/$1/task/$1/children" 2>/dev/null); do
		wchan=$(cat "/proc/$p/wchan" 2>/dev/null) || continue
		case $wchan in
		*pipe_write*) return 0 ;;
		"" | 0) ;;
		*) continue ;;
		esac
		read -r nr fd rest 2>/dev/null <"/proc/$p/syscall" || continue
		[ "$nr" != running ] && [ "$fd" = 0x1 ] && return 0
	done
	return 1
}
# wait_for WHAT COMMAND...: until COMMAND succeeds, a hang failing at last.
wait_for() {
	what=$1
	shift
	k=0
	until "$@"; do
		k=$((k + 1))
		[ "$k" -lt 3000 ] || fail "never $what"
		sleep 0.01
	done
}
# full_fifo FILE: FILE a FIFO, held open on descriptor 3 and filled until
# it takes no more, how much in $filled.
full_fifo() {
	rm -f "$1"
	mkfifo "$1"
	exec 3<>"$1"
	dd if=/dev/zero of="$1" bs=4096 oflag=nonblock 2>"$work/dd" || :
	filled=$(sed -n 's/^\([0-9]*\) bytes.*/\1/p' "$work/dd")
	[ -n "$filled" ] || fail "dd filled no pipe: $(cat "$work/dd")"
}
# Text that repeats every 251 bytes, a prime, so that no page is a
# multiple of its period: a write taken up at the wrong place shows in
# its bytes.
big=$(awk 'BEGIN {
	a = "0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz"
	for (i = 0; i < 251; i++) p = p substr(a, i % 62 + 1, 1)
	while (length(t) < 100000) t = t p
	print substr(t, 1, 100000) }')
page=$(getconf PAGESIZE)
over=$(printf '%.*s' $((page + 1)) "$big")
whole=$(printf '%.*s' "$page" "$big")

# handled PID: PID has no signal pending: the system call that a signal
# interrupted has returned, and the handler has run.
handled() { ! grep -Eqs '^(SigPnd|ShdPnd):[[:space:]]*0*[1-9a-f]' "/proc/$1/status"; }
# signal_row SIG WHO TAKEN TEXT [TIMES]: a signal SIG that the script
# traps, sent to the shell while WHO, the builtin or the command, is
# blocked writing TEXT's line to a pipe filled beforehand, once TAKEN
# bytes of the pipe are read; when the shell has taken the signal, the
# pipe drained: every byte once, in order, status 0, and the trap after
# the line. With nothing read, the write is interrupted before it writes
# a byte. With a page read, the kernel fills that page from a line longer
# than a page before it sees the signal, and writev returns short; less
# than a page would free no room. A tail of a page is cut there just
# before its newline. With TIMES, the signal comes that many times, each
# once the one before is handled and the write blocked again: so many
# writes in a row, each interrupted before it writes a byte, are no write
# that wrote nothing.
signal_row() {
	sig=$1 who=$2 taken=$3 text=$4 times=${5:-1}
	cmd=tailat
	# A sanitizer's runtime that bash has preloaded is at odds with the
	# sanitized command's own.
	[ "$who" = command ] && cmd="env -u LD_PRELOAD '$tailat'"
	row="$who, $sig trapped, ${#text} bytes, $taken read first, $times signals"
	full_fifo "$work/fifo"
	script="trap 'echo trapped' $sig; $cmd \"\$1\" 1; echo \"s=\$?\""
	# Started in the background, a shell would have SIGINT ignored, and
	# bash cannot trap a signal ignored on entry.
	(exec env --default-signal=INT bash -c "$(loaded "$script")" tailat "$text" \
		>"$work/fifo" 2>"$work/err" 3>&-) &
	pid=$! pids="$pids $!"
	wait_for "blocked writing ($row)" blocked "$pid"
	exec 4<"$work/fifo" 3>&-
	if [ "$taken" -gt 0 ]; then
		dd bs="$taken" count=1 iflag=fullblock of=/dev/null <&4 2>"$work/dd" || fail "$row: $(cat "$work/dd")"
	fi
	kill -s "$sig" "$pid"
	wait_for "$sig handled ($row)" handled "$pid"
	sent=1
	while [ "$sent" -lt "$times" ]; do
		sent=$((sent + 1))
		wait_for "blocked writing again ($row, signal $sent)" blocked "$pid"
		kill -s "$sig" "$pid"
		wait_for "$sig handled ($row, signal $sent)" handled "$pid"
	done
	tail -c +$((filled - taken + 1)) <&4 >"$work/out"
	exec 4<&-
	wait "$pid" || fail "$row: the shell's status is $?"
	reaped "$pid"
	printf '%s\ntrapped\ns=0\n' "$text" | cmp -s - "$work/out" ||
		fail "$row: $(wc -c <"$work/out") bytes out, ending '$(tail -c 40 "$work/out")'"
	[ ! -s "$work/err" ] || fail "$row: $(cat "$work/err")"
}
if [ ! -r "/proc/$$/task/$$/children" ] || [ ! -r "/proc/$$/wchan" ]; then
	skip "trapped signals and the terminal: no /proc/PID/wchan or children"
	proc=
else
	proc=yes
fi
for sig in ${proc:+USR1 INT TERM ALRM}; do
	for who in builtin command; do
		signal_row "$sig" "$who" 0 hello
		signal_row "$sig" "$who" 0 "$big"
		signal_row "$sig" "$who" "$page" "$over"
		signal_row "$sig" "$who" "$page" "$whole"
		signal_row "$sig" "$who" "$page" "$big"
	done
done
if [ -n "$proc" ]; then
	signal_row USR1 builtin 0 hello 4
	signal_row TERM builtin 0 "$big" 7
fi

# On a terminal, an interactive bash with the builtin blocked writing to
# a full pipe: ^C returns to the prompt, status 130, the rest of the line
# not run; SIGHUP ends the shell. The terminal echoes a line written
# ahead at once, and bash's prompt may come after it, so what the line
# prints may follow a prompt: no pattern here is anchored at a line's
# start, and each is split in the line that prints it ("al"ive).
spid=
gone() { ! kill -0 "$1" 2>/dev/null; }
# started SCRIPT_PID: the shell on the terminal said its pid, or script(1)
# ended without one, having no terminal to give it.
started() {
	grep -q 'pid=[0-9]' "$work/tty" && return
	gone "$1" || return 1
	skip "the terminal: script(1) ended: $(cat "$work/tty")"
}
unblocked() { ! blocked "$1"; }
if [ -z "$proc" ]; then
	:
elif ! command -v script >/dev/null; then
	skip "the terminal: script(1) is not installed"
else
	mkfifo "$work/in"
	full_fifo "$work/full"
	# There before script(1) opens it, which may come after this shell
	# first looks.
	: >"$work/tty"
	env --default-signal=INT script -qfec "env -i PATH='$PATH' TERM=dumb HISTFILE= bash --norc --noprofile -i" \
		/dev/null <"$work/in" >"$work/tty" 2>&1 3>&- &
	spid=$! pids="$pids $!"
	exec 4>"$work/in"
	printf '%s\n' "enable -f '$loadable' tailat; echo pid=\$\$" >&4
	wait_for "the shell's pid on the terminal" started "$spid"
fi
if [ -n "$spid" ] && ! gone "$spid"; then
	pid=$(sed -n 's/.*pid=\([0-9][0-9]*\).*/\1/p' "$work/tty")
	pids="$pids $pid"
	printf '%s\n' "tailat hello 1 >'$work/full'; echo \"af\"ter" >&4
	wait_for "blocked writing on the terminal" blocked "$pid"
	printf '\003' >&4
	wait_for "^C to end the write" unblocked "$pid"
	printf '%s\n' 'echo "al"ive $?' >&4
	wait_for "back at the prompt after ^C" grep -q 'alive 130' "$work/tty"
	! grep -q after "$work/tty" || fail "^C: the rest of the line ran"
	printf '%s\n' "tailat hello 1 >'$work/full'" >&4
	wait_for "blocked writing again on the terminal" blocked "$pid"
	kill -s HUP "$pid"
	wait_for "the shell ended by SIGHUP" gone "$pid"
	exec 4>&- 3>&-
	wait "$spid" || :
	reaped "$spid"
	reaped "$pid"
fi

# The shell's dispositions (what it ignores and catches; the mask it
# blocks changes while it forks) and its heap, after 1,000 calls and after
# 20,000 more: a byte lost per call would show as 20 KB. A sanitizer's
# quarantine would keep all that bash frees.
got=$(ASAN_OPTIONS=${ASAN_OPTIONS:+$ASAN_OPTIONS:}quarantine_size_mb=0 in_bash '
sig() { grep -E "^(SigIgn|SigCgt)" /proc/$$/status; }
data() { sed -n "s/^VmData:[[:space:]]*\([0-9]*\) kB/\1/p" /proc/$$/status; }
[ -r /proc/$$/status ] || { echo noproc; exit; }
before=$(sig)
s=abcdefghijklmnopqrstuvwxyz0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789
for ((k = 0; k < 1000; k++)); do tailat "$s" $((k % 72 + 1)); tailat "$s" 99 2>/dev/null; tailat -v x "$s" $((k % 72 + 1)); done >/dev/null
first=$(data)
for ((k = 0; k < 20000; k++)); do tailat "$s" $((k % 72 + 1)); tailat "$s" x 2>/dev/null; tailat -v x "$s" $((k % 72 + 1)); done >/dev/null
last=$(data)
[ "$before" = "$(sig)" ] || echo "dispositions changed: $before / $(sig)"
echo "$first $last"')
case $got in
noproc) skip "growth and dispositions: no /proc" ;;
*[!0-9\ ]*) fail "$got" ;;
*)
	first=${got% *} last=${got#* }
	[ "$last" -le $((first + 16)) ] || fail "the shell grew from $first kB to $last kB over 20,000 calls"
	echo "builtin: VmData $first kB after 1,000 calls, $last kB after 20,000 more"
	;;
esac

if [ -n "$skipped" ]; then
	echo "builtin: skipped $skipped"
	exit 77
fi
