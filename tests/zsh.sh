#!/bin/sh
# SPDX-License-Identifier: ISC
# Usage: zsh.sh MODULE TAILAT [ZERO_WRITEV]
# The zsh module in MODULE, the path of tailat.so, in the first zsh in
# PATH: its line comes in order with the shell's own output, a failed
# write is reported and the next command writes normally; tailat -v NAME
# assigns as print -v NAME -r -- TAIL does, over every form of NAME, every
# kind of byte and several option settings, and an invalid NAME is status
# 2; zmodload -u from a trap while the builtin waits in zsh leaves it the
# code it returns to; a module built for another zsh refuses to load. A
# trapped signal while the line is blocked on a full pipe loses no byte
# and writes none twice, and the trap runs after the line, for a 1 MB
# tail too; on a terminal, ^C during that write returns to the prompt and
# SIGHUP ends the shell. The module's rows run under valgrind where it is
# installed. ZERO_WRITEV, preloaded, makes writev(2) write nothing a given
# number of times, then once, then fail.
# Each script below is zsh's to expand, so it is in single quotes.
# shellcheck disable=SC2016
set -eu
abs() { case $1 in /*) printf '%s\n' "$1" ;; *) printf '%s\n' "$PWD/$1" ;; esac; }
module=$(abs "$1")
tailat=$(abs "$2")
zero_writev=${3:+$(abs "$3")}
export LC_ALL=C

fail() { printf 'zsh: %s\n' "$*" >&2; exit 1; }
command -v zsh >/dev/null || { echo "zsh: skipped: zsh is not installed"; exit 77; }
skipped=
skip() { skipped="${skipped:+$skipped; }$1"; }
work=$(mktemp -d "${TMPDIR:-/tmp}/tailat-zsh.XXXXXX")
pids=
tty=
unload=
trap 'kill -s KILL $pids 2>/dev/null || :; wait; rm -rf "$work"' EXIT
reaped() {
	left=
	for p in $pids; do
		[ "$p" = "$1" ] || left="$left $p"
	done
	pids=$left
}
# in_zsh SCRIPT [ARG...]: SCRIPT run by zsh, with no startup file, with
# the module loaded, as line 2 on, $1 on the ARGs. ZSH_RUN, when set,
# stands before zsh: valgrind and its options.
loaded() { printf "module_path=('%s' \$module_path); zmodload tailat || exit 99\n%s\n" "${module%/*}" "$1"; }
in_zsh() {
	script=$1
	shift
	${ZSH_RUN:-} zsh -f -c "$(loaded "$script")" tailat "$@"
}
# What zsh puts before the module's warnings on that line 2.
at="zsh:tailat:2:"

# valgrind, where installed and zsh alone is clean under it, runs the
# rows below that say grind.
grind=
if ! command -v valgrind >/dev/null; then
	skip "valgrind: not installed"
elif ! valgrind -q --log-file="$work/grind" zsh -fc : || [ -s "$work/grind" ]; then
	skip "valgrind: zsh alone is not clean under it"
else
	grind="valgrind -q --log-file=$work/grind.%p --leak-check=full --errors-for-leak-kinds=definite"
fi
# grinding: the rows that follow run under valgrind; ground WHAT: they
# said nothing.
grinding() { ZSH_RUN=$grind; }
ground() {
	ZSH_RUN=
	for f in "$work"/grind.*; do
		[ -e "$f" ] || continue
		[ ! -s "$f" ] || fail "$1, under valgrind: $(sed -n '1,20p' "$f")"
		rm -f "$f"
	done
}

grinding
got=$(in_zsh 'echo a; tailat xbx 2; print c; tailat hello 9 2>/dev/null; echo "s=$?"; tailat yd 2' | od -An -c)
want=$(printf 'a\nbx\nc\ns=1\nd\n' | od -An -c)
[ "$got" = "$want" ] || fail "out of order with echo: $got"

# The caller's bytes, whatever zsh's options: NUL, Meta (0x83), the bytes
# zsh keeps metafied, and every byte from 0x80 up.
got=$(in_zsh 'setopt nomultibyte; t=$'"'"'a\0b\203c\200\377'"'"'; tailat "$t" 1; unsetopt multibyte; LC_ALL=C.UTF-8 tailat "$t" 3; tailat $'"'"'\0'"'"' 1; tailat "${(pl:300::\x83:)}" 299' | od -An -tx1)
want=$(printf 'a\000b\203c\200\377\nb\203c\200\377\n\000\n\203\203\n' | od -An -tx1)
[ "$got" = "$want" ] || fail "bytes: $got"

# A failed write is status 1, said as zsh's print says it, and the next
# call writes, for the line and for --help and --version; a closed
# standard output is an error too, where print ignores it.
got=$(in_zsh 'tailat lost 1 >/dev/full; echo "s=$?"; tailat --help >/dev/full; echo "s=$?"; tailat --version >&-; echo "s=$?"; tailat kept 1; echo "s=$?"' 2>&1)
want="$at write error: no space left on device
s=1
$at write error: no space left on device
s=1
$at write error: bad file descriptor
s=1
kept
s=0"
[ "$got" = "$want" ] || fail "after a failed write: $got"

# One writev that writes nothing of the line is tried again three times in
# a row, then it is a write error with ENOSPC. Each row is ZEROS|WANT:
# ZERO_WRITEV's first ZEROS calls write nothing, and any after the one
# that writes fails.
if [ -n "$zero_writev" ]; then
	while IFS='|' read -r zeros want; do
		got=$(env LD_PRELOAD="$zero_writev" ZERO_WRITEV="$zeros" zsh -f -c "$(loaded 'tailat hello 1; echo "s=$?"')" tailat 2>&1)
		want=$(printf '%b' "$want" | sed "s/^@/$at/")
		[ "$got" = "$want" ] || fail "a writev that writes nothing $zeros times: $got"
	done <<'EOF'
0|hello\ns=0
3|hello\ns=0
4|@ write error: no space left on device\ns=1
EOF
else
	skip "a writev that writes nothing: no ZERO_WRITEV"
fi

# The words, where -v is an option only as the first of four or more, and
# NAME is checked before POSITION. An invalid NAME is status 2 and the
# script goes on, as zsh's own modules have it; print -v would abort it.
while IFS='|' read -r call want; do
	got=$(in_zsh "x=old; $call; echo \"s=\$? x=\$x\"" 2>&1)
	want=$(printf '%b' "$want" | sed "s/^@/$at/")
	[ "$got" = "$want" ] || fail "$call: got '$got', not '$want'"
done <<'EOF'
tailat -v x hello 9|@ position 9 is out of range (1 to 6)\ns=1 x=old
tailat -v x hello 3rd|s=0 x=llo
tailat -v x hello abc|@ position is not a number\ns=1 x=old
tailat -v 1x hello abc|@ not an identifier: 1x\ns=2 x=old
tailat -v 'a b' hello 2|@ not an identifier: a b\ns=2 x=old
tailat -v $'\033[2J' hello 2|@ not an identifier: ^[[2J\ns=2 x=old
tailat -v x hello 2 more|s=0 x=ello
tailat -v x hello|@ position is not a number\ns=1 x=old
tailat -v x|@ position is not a number\ns=1 x=old
tailat -v|@ usage: tailat [-v NAME] TEXT POSITION\ns=2 x=old
tailat -vx 2 a b|vx\ns=0 x=old
tailat -- -v x hello 2|@ position is not a number\ns=1 x=old
tailat --help --version|@ position is not a number\ns=1 x=old
EOF
ground "the words"

# tailat -v NAME TEXT POSITION against print -v NAME -r -- TAIL, the same
# bytes: the same output, status and variables after, row by row, in
# both a subshell of one zsh a side. A NAME row is SETUP|NAME|SHOW: NAME
# as the script writes it, the call in place of @ in SETUP (after it,
# without one), then SHOW; each runs on every TEXT, the inside of zsh's
# $'...', at a POSITION that moves with the row, under each setting.
cat >"$work/names" <<'EOF'
:|x|typeset -p x
x=old|x|typeset -p x
x=hello|'x[2]'|typeset -p x
x=hello|'x[2,3]'|typeset -p x
x=hello|'x[-1]'|typeset -p x
f() { local x=in; @; typeset -p x; }; x=out; f|x|typeset -p x
f() { typeset -g x; @; }; f|x|typeset -p x
typeset -i n|n|typeset -p n
typeset -u u|u|typeset -p u
typeset -l l|l|typeset -p l
typeset -Z 6 z|z|typeset -p z
typeset -F f|f|typeset -p f
readonly ro=1|ro|typeset -p ro
:|a|typeset -p a
:|'a[2]'|typeset -p a
a=(p q)|'a[3]'|typeset -p a
a=(p q)|'a[1]'|typeset -p a
a=(p q r)|'a[-1]'|typeset -p a
a=(p q)|'a[-5]'|typeset -p a
a=(p q r)|'a[2,3]'|typeset -p a
a=(p q); i=1|'a[i+1]'|typeset -p a
a=(p q); i=1|"a[$i]"|typeset -p a
a=(p q r)|'a[(r)q]'|typeset -p a
a=(p q)|a|typeset -p a
typeset -A m|'m[key]'|typeset -p m
typeset -A m|'m[a b]'|typeset -p m
typeset -A m|'m[\]]'|typeset -p m
typeset -A m|'m[x]y]'|typeset -p m
typeset -A m; k='x]y'|"m[$k]"|typeset -p m
typeset -A m; k='x]y'|'m[$k]'|typeset -p m
typeset -A m; k=z|'m[$k]'|typeset -p m
typeset -A m|'m[$(echo k)]'|typeset -p m
typeset -A m; k='$(echo x)'|'m[$k]'|typeset -p m
typeset -A m|'m[]'|typeset -p m
typeset -A m|m|typeset -p m
typeset -T T t|T|typeset -p T t
typeset -T T t|'t[2]'|typeset -p T t
:|IFS|s="a,b c"; print -rl -- ${=s}
:|path|print -r -- "$PATH"
:|'path[1]'|print -r -- "$PATH"
:|HOME|print -r -- "$HOME"
:|LC_ALL|print -r -- "$LC_ALL"
:|argv|print -r -- $# "$@"
:|'argv[2]'|print -r -- $# "$@"
set -- p q|1|print -r -- $# "$@"
:|0|print -r -- "$0"
:|REPLY|typeset -p REPLY
:|_x1|typeset -p _x1
:|status|print -r -- $status
:|'#'|:
:|1x|:
:|'a b'|:
:|''|:
:|'a['|:
:|-x|:
:|'x]'|:
EOF
# The TEXTs: after each, its length, and whether zsh keeps bytes of it
# metafied, as two. zsh 5.8's print -v gives those bytes wrong, where 5.9
# fixed it: there they are not held to it.
cat >"$work/texts" <<'EOF'
hello|5|
ab\n\n|4|
\351t\377|3|
a\0b\203c|5|meta
\200\240\377\203\x9f\xa2x|7|meta
|0|
EOF
meta=yes
got=$(zsh -fc 't=$'"'"'a\0b\203c\240'"'"'; print -v x -r -- "$t"; [[ $x == "$t" ]] && print ok') || :
[ "$got" = ok ] || {
	meta=
	skip "-v of a TEXT zsh keeps metafied: this zsh's print -v gives its bytes wrong"
}
# v_script TOOL SETTING: the script that runs every row with TOOL's call,
# under SETTING; each row's output follows a line naming it.
v_script() {
	printf '%s\n' "$2"
	r=0
	while IFS='|' read -r text len metafied; do
		[ -n "$meta" ] || [ -z "$metafied" ] || continue
		while IFS='|' read -r setup name show; do
			r=$((r + 1))
			pos=$((r % (len + 1) + 1))
			case $setup in *@*) ;; *) setup="$setup; @" ;; esac
			if [ "$1" = tailat ]; then
				call="tailat -v $name \"\$__t\" $pos"
			else
				call="print -v $name -r -- \"\$__tail\""
			fi
			[ "$1" = print ] || printf '%s\n' "=== $r: $name, TEXT $text, POSITION $pos" >>"$work/labels"
			printf '%s\n' "print -r -- '=== $r'" \
				"__t=\$'$text'; () { setopt localoptions nomultibyte noksharrays; __tail=\${__t[$pos,-1]} }" \
				"( ${setup%%@*}$call${setup#*@}; print -r -- \"s=\$?\"; $show ) 2>&1"
		done <"$work/names"
	done <"$work/texts"
}
# v_run TOOL OUT: TOOL's script run, its output in OUT.
v_run() {
	(cd "$work/$1" && LC_ALL=C.UTF-8 in_zsh '. ./v.zsh') >"$2" 2>&1 ||
		fail "-v under $setting: the $1 script failed: $(tail -n 5 "$2")"
}
rows=0
for setting in : 'setopt nomultibyte' 'setopt ksharrays' 'setopt posixidentifiers' 'LC_ALL=C'; do
	# Each script of the same name, which zsh's messages give.
	: >"$work/labels"
	for tool in print tailat; do
		mkdir -p "$work/$tool"
		v_script "$tool" "$setting" >"$work/$tool/v.zsh"
	done
	v_run print "$work/v.print"
	# The first setting's module rows under valgrind, where print's run
	# the same under it: zsh 5.8 misreads a long script there.
	if [ "$setting" = : ] && [ -n "$grind" ]; then
		(cd "$work/print" && LC_ALL=C.UTF-8 ZSH_RUN=$grind in_zsh '. ./v.zsh') >"$work/v.print.ground" 2>&1 || :
		rm -f "$work"/grind.*
		if cmp -s "$work/v.print" "$work/v.print.ground"; then
			grinding
		else
			skip "the -v rows under valgrind: print's differ under it"
		fi
	fi
	v_run tailat "$work/v.tailat"
	ground "-v NAME"
	# A row where print -v has said "not an identifier" and abandoned the
	# subshell is one where the module says so too and returns 2.
	awk -v setting="$setting" '
	function row(file, line) {
		if (line ~ /^=== /) { n = line; return 0 }
		out[file, n] = out[file, n] line "\n"
		return 1
	}
	FNR == 1 { file++ }
	{ row(file, $0); if (file == 1 && /^=== /) order[++rows] = $0 }
	END {
		for (i = 1; i <= rows; i++) {
			n = order[i]; t = out[1, n]; p = out[2, n]
			if (p ~ /not an identifier: / && p !~ /s=/)
				ok = t ~ /^[^\n]*:tailat:[0-9]+: not an identifier: [^\n]*\ns=2\n/
			else
				ok = t == p
			if (!ok) {
				printf "-v under %s, row %s:\ntailat:\n%sprint:\n%s", setting, n, t, p
				exit 1
			}
		}
		print rows
	}' "$work/v.tailat" "$work/v.print" >"$work/v.diff" ||
		fail "$(cat "$work/v.diff"; grep -F "$(sed -n 's/^-v under .*, row \(=== [0-9]*\):$/\1:/p' "$work/v.diff")" "$work/labels")"
	rows=$((rows + $(cat "$work/v.diff")))
done
echo "zsh: -v held to print -v over $rows rows"

# A trap that unloads the module while the builtin waits on zsh, in a
# command substitution in NAME's subscript, leaves it the code it returns
# to; zmodload loads it again after.
grinding
got=$(in_zsh 'trap "zmodload -u tailat" USR1; tailat -v "a[\$(kill -s USR1 \$\$)1]" hello 2; echo "s=$?"; typeset -p a; zmodload tailat && tailat hello 3' 2>&1) || :
want="s=0
typeset -a a=( ello )
llo"
[ "$got" = "$want" ] || fail "zmodload -u in a trap during the call: '$got'"
ground "zmodload -u in a trap"

# A module built for another zsh refuses to load, in its own words. Its
# check reads $ZSH_VERSION, which a script may set.
version=$(zsh -fc 'print -r -- $ZSH_VERSION')
got=$(zsh -f -c "ZSH_VERSION=0.0; module_path=('${module%/*}'); zmodload tailat; echo \"s=\$?\"; zmodload -e tailat; echo \"loaded=\$?\"" 2>&1) || :
want="zsh:tailat:1: built for zsh $version, not zsh 0.0: rebuild it against this zsh
s=1
loaded=1"
[ "$got" = "$want" ] || fail "loaded into another zsh: '$got'"

# blocked PID: PID, or a child of it, sleeps writing to a pipe, as the
# kernel's name for where it sleeps says; where it gives none, a sleep in
# a system call on the descriptor of standard output has to do.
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
wait_for() {
	what=$1
	shift
	k=0
	until "$@"; do
		k=$((k + 1))
		[ "$k" -lt 3000 ] || fail "never $what${tty:+: $(od -c "$tty" | tail -n 12)}"
		sleep 0.01
	done
}
full_fifo() {
	rm -f "$1"
	mkfifo "$1"
	exec 3<>"$1"
	dd if=/dev/zero of="$1" bs=4096 oflag=nonblock 2>"$work/dd" || :
	filled=$(sed -n 's/^\([0-9]*\) bytes.*/\1/p' "$work/dd")
	[ -n "$filled" ] || fail "dd filled no pipe: $(cat "$work/dd")"
}
# Text that repeats every 251 bytes, a prime, so that no page is a
# multiple of its period: a write taken up at the wrong place shows.
awk 'BEGIN {
	a = "0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz"
	for (i = 0; i < 251; i++) p = p substr(a, i % 62 + 1, 1)
	while (length(t) < 1048576) t = t p
	printf "%s", substr(t, 1, 1048576) }' >"$work/mb"
big=$(dd if="$work/mb" bs=100000 count=1 2>/dev/null)
page=$(getconf PAGESIZE)
over=$(printf '%.*s' $((page + 1)) "$big")
whole=$(printf '%.*s' "$page" "$big")
handled() { ! grep -Eqs '^(SigPnd|ShdPnd):[[:space:]]*0*[1-9a-f]' "/proc/$1/status"; }
# signal_row SIG WHO TAKEN SIGNALS FILE: a signal SIG that the script
# traps, sent to the shell SIGNALS times while WHO, the module or the
# command, is blocked writing FILE's line to a pipe filled beforehand,
# first once TAKEN bytes of the pipe are read, then once each further
# TAKEN bytes are; the trap unloads the module first if $unload is set.
# When the shell has taken the last, the pipe drained: every byte once,
# in order, status 0, and each trap after the line. With nothing read,
# the write is interrupted before it writes a byte; with a page read, the
# kernel fills that page from a line longer than a page before it sees
# the signal, and writev returns short.
signal_row() {
	sig=$1 who=$2 taken=$3 signals=$4 file=$5
	cmd=tailat
	[ "$who" = command ] && cmd="'$tailat'"
	row="$who, $sig trapped, $(wc -c <"$file") bytes, $taken read before each of $signals"
	full_fifo "$work/fifo"
	script="trap '${unload:+zmodload -u tailat; }echo trapped' $sig; t=\$(<\$1); $cmd \"\$t\" 1; echo \"s=\$?\""
	# Started in the background, a shell would have SIGINT ignored.
	(exec env --default-signal=INT zsh -f -c "$(loaded "$script")" tailat "$file" \
		>"$work/fifo" 2>"$work/err" 3>&-) &
	pid=$! pids="$pids $!"
	wait_for "blocked writing ($row)" blocked "$pid"
	exec 4<"$work/fifo" 3>&-
	: >"$work/read"
	sent=0
	while [ "$sent" -lt "$signals" ]; do
		sent=$((sent + 1))
		if [ "$taken" -gt 0 ]; then
			dd bs="$taken" count=1 iflag=fullblock <&4 >>"$work/read" 2>"$work/dd" ||
				fail "$row: $(cat "$work/dd")"
		fi
		kill -s "$sig" "$pid"
		wait_for "$sig handled ($row)" handled "$pid"
		[ "$sent" -eq "$signals" ] || wait_for "blocked again ($row)" blocked "$pid"
	done
	cat <&4 >>"$work/read"
	exec 4<&-
	wait "$pid" || fail "$row: the shell's status is $?"
	reaped "$pid"
	# The module's traps wait for its line; zsh's, for the command.
	[ "$who" = module ] || signals=1
	{
		cat "$file"
		echo
		awk -v n="$signals" 'BEGIN { while (n-- > 0) print "trapped" }'
		echo s=0
	} >"$work/want"
	tail -c +$((filled + 1)) "$work/read" >"$work/out"
	cmp -s "$work/want" "$work/out" ||
		fail "$row: $(wc -c <"$work/out") bytes out, ending '$(tail -c 40 "$work/out")'"
	[ ! -s "$work/err" ] || fail "$row: $(cat "$work/err")"
}
if [ ! -r "/proc/$$/task/$$/children" ] || [ ! -r "/proc/$$/wchan" ]; then
	skip "trapped signals and the terminal: no /proc/PID/wchan or children"
	proc=
else
	proc=yes
fi
printf hello >"$work/hello"
printf '%s' "$big" >"$work/big"
printf '%s' "$over" >"$work/over"
printf '%s' "$whole" >"$work/whole"
for sig in ${proc:+USR1 INT TERM ALRM}; do
	signal_row "$sig" module 0 1 "$work/hello"
	signal_row "$sig" module 0 1 "$work/big"
	signal_row "$sig" module "$page" 1 "$work/over"
	signal_row "$sig" module "$page" 1 "$work/whole"
	signal_row "$sig" module "$page" 1 "$work/big"
done
if [ -n "$proc" ]; then
	# A megabyte through a pipe read a page at a time, a trapped signal
	# between each of sixteen of them, and against it zsh's own command.
	signal_row USR1 module "$page" 16 "$work/mb"
	signal_row USR1 command "$page" 1 "$work/big"
	# A trap that unloads the module, run as the write returns to it.
	unload=yes
	signal_row USR1 module "$page" 1 "$work/over"
	unload=
fi

# On a terminal, an interactive zsh with the module blocked writing to a
# full pipe: ^C returns to the prompt, the rest of the line not run, with
# the status zsh's own print has there; SIGHUP ends the shell. The
# terminal echoes a line written ahead at once, so no pattern here is
# anchored at a line's start, and each is split in the line that prints
# it ("al"ive).
spid=
gone() { ! kill -0 "$1" 2>/dev/null; }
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
	tty=$work/tty
	: >"$tty"
	env --default-signal=INT script -qfec "env -i PATH='$PATH' TERM=dumb HOME='$work' zsh -f -i" \
		/dev/null <"$work/in" >"$work/tty" 2>&1 3>&- &
	spid=$! pids="$pids $!"
	exec 4>"$work/in"
	printf '%s\n' "$(loaded 'echo pid=$$')" >&4
	wait_for "the shell's pid on the terminal" started "$spid"
fi
if [ -n "$spid" ] && ! gone "$spid"; then
	pid=$(sed -n 's/.*pid=\([0-9][0-9]*\).*/\1/p' "$work/tty")
	pids="$pids $pid"
	for cmd in "print -r -- hello" "tailat hello 1"; do
		printf '%s\n' "$cmd >'$work/full'; echo \"af\"ter" >&4
		wait_for "$cmd blocked writing on the terminal" blocked "$pid"
		printf '\003' >&4
		wait_for "^C to end the write of $cmd" unblocked "$pid"
		printf '%s\n' "echo \"al\"ive-${cmd%% *} \$?" >&4
		wait_for "back at the prompt after ^C to $cmd" grep -q "alive-${cmd%% *} [0-9]" "$work/tty"
	done
	! grep -q after "$work/tty" || fail "^C: the rest of the line ran: $(cat "$work/tty")"
	! grep -q 'write error' "$work/tty" || fail "^C: a write error was said: $(cat "$work/tty")"
	got=$(tr -d '\r' <"$work/tty" | sed -n 's/.*alive-\([a-z]*\) \([0-9]*\).*/\2/p')
	[ "$got" = "130
130" ] || fail "^C: the statuses after print and tailat are $got"
	printf '%s\n' "tailat hello 1 >'$work/full'" >&4
	wait_for "blocked writing again on the terminal" blocked "$pid"
	kill -s HUP "$pid"
	wait_for "the shell ended by SIGHUP" gone "$pid"
	exec 4>&- 3>&-
	wait "$spid" || :
	reaped "$spid"
	reaped "$pid"
fi

if [ -n "$skipped" ]; then
	echo "zsh: skipped $skipped"
	exit 77
fi
