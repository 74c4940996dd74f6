#!/bin/sh
# SPDX-License-Identifier: ISC
# Usage: release.sh SOURCE_DIR
# packaging/release.sh, run in a scratch repository of its own whose build
# installs a script, writes into the DIR it is given and nowhere else, a
# name that ends in a newline included. It never gives a release file's
# name other bytes, refuses a DIR whose SHA256SUMS does not verify or that
# has something other than a file where a release file goes, and keeps a
# SHA256SUMS that verifies every file it lists, over two versions. A step
# that fails or a signal leaves DIR as it was or with the whole release:
# each command release.sh runs is in turn made to fail or to send a signal,
# by a wrapper of it first on PATH, and a run whose release is whole
# reports it; --source does all this without flock(1) too. Two runs into
# one DIR at once, made to interleave by an ln that waits on a fifo, end
# with each run's files whole and listed, or one of them refused, saying
# so; what a run killed by SIGKILL left in DIR goes with the next run.
# The full run needs musl's notice, as release.sh does, and cmake;
# without them only --source is tried. Exits 77, skipped, where git,
# gzip, tar, setsid or mkfifo is missing.
set -eu
src=$1

fail() { printf 'release: %s\n' "$*" >&2; exit 1; }
for tool in git gzip tar sha256sum cmp diff setsid mkfifo; do
	command -v "$tool" >/dev/null || { echo "release: skipped: no $tool"; exit 77; }
done
# largest: the widest run here, the full one or --source.
full=yes
largest=
if [ ! -f /usr/share/doc/musl/copyright ] || [ "$(uname -m)" != x86_64 ] ||
	! command -v cmake >/dev/null; then
	full=
	largest=--source
	echo "release: the full run not tried: no musl notice, not x86-64, or no cmake"
fi

work=$(mktemp -d "${TMPDIR:-/tmp}/tailat-release.XXXXXX")
trap 'rm -rf "$work"' EXIT
nl='
'
# The parent of the repository is named with a newline at its end, beside
# a namesake without it, as with release.sh .. from such a clone.
parent="$work/p$nl"
repo=$parent/repo
mkdir -p "$repo/packaging" "$repo/cmake" "$work/p"
cp "$src/packaging/release.sh" "$src/packaging/version.sh" "$src/packaging/common.sh" "$repo/packaging/"
cp "$src/CMakePresets.json" "$repo/"
(
	cd "$repo"
	printf '#!/bin/sh\necho tailat\n' >tailat
	chmod +x tailat
	echo '.Dd January 1, 2026' >tailat.1
	echo 'the static README' >packaging/static-README.md
	echo '# the toolchain is of no account here' >cmake/x86_64-linux-musl.cmake
	echo 'the licence' >LICENSE
	git init -q
)
# commit VERSION MESSAGE: a commit of the scratch repository at VERSION,
# each a second after the one before. Its build fails where BREAK_BUILD is
# set.
when=1700000000
commit() {
	cat >"$repo/CMakeLists.txt" <<-EOF
		cmake_minimum_required(VERSION 3.20)
		project(tailat
			VERSION $1
			LANGUAGES NONE)
		if(DEFINED ENV{BREAK_BUILD})
			message(FATAL_ERROR "the build is broken here")
		endif()
		install(PROGRAMS tailat DESTINATION bin)
		install(FILES tailat.1 DESTINATION share/man/man1)
	EOF
	when=$((when + 1))
	(
		cd "$repo"
		git add -A
		GIT_AUTHOR_DATE=@$when GIT_COMMITTER_DATE=@$when \
			git -c user.name=t -c user.email=t@example.org commit -q -m "$2"
	)
}

# run [NAME=VALUE...] -- ARG...: release.sh ARG... with NAME in its
# environment; its status in status, its output in out.
run() {
	status=0
	(
		cd "$repo"
		while [ "$1" != -- ]; do
			export "${1?}"
			shift
		done
		shift
		packaging/release.sh "$@"
	) >"$work/out" 2>&1 || status=$?
}
# ok ARG...: release.sh ARG... succeeds.
ok() {
	run -- "$@"
	[ "$status" -eq 0 ] || { cat "$work/out" >&2; fail "release.sh $* failed"; }
}
# refused MESSAGE ARG...: release.sh ARG... fails, saying MESSAGE.
refused() {
	want=$1
	shift
	run -- "$@"
	[ "$status" -ne 0 ] || fail "release.sh $* exits 0, not refusing: $want"
	case $(cat "$work/out") in
	*"release.sh: $want"*) ;;
	*) cat "$work/out" >&2; fail "release.sh $*: not '$want'" ;;
	esac
}
# unchanged DIR COPY: DIR holds just what COPY, taken before, holds.
unchanged() {
	diff -r "$2" "$1" >&2 || fail "$1 changed (< before, > after)"
}
# listing DIR: the names in DIR, one a line.
listing() { (cd "$1" && ls -A); }
# verified DIR: DIR's SHA256SUMS verifies, and lists every other file.
verified() {
	(cd "$1" && sha256sum --quiet --strict -c SHA256SUMS) >&2 ||
		fail "$1/SHA256SUMS does not verify"
	sed 's/^[0-9a-f]* [ *]//' "$1/SHA256SUMS" | LC_ALL=C sort >"$work/listed"
	listing "$1" | grep -vx -e SHA256SUMS -e repo | LC_ALL=C sort | diff -u - "$work/listed" >&2 ||
		fail "$1/SHA256SUMS lists other files than $1 holds (- held, + listed)"
}
# release_files VERSION FULL: the release files of VERSION, one a line,
# the binary tarball too if FULL is not empty.
release_files() {
	printf '%s\n' "tailat-$1.tar.gz" "tailat_$1.orig.tar.gz"
	[ -z "$2" ] || printf '%s\n' "tailat-$1-x86_64-linux-musl.tar.gz"
}

# An older version's release, into a DIR that later runs share.
commit 9.8.6 older
dir=$work/out-dir
ok ${largest:+"$largest"} "$dir"
verified "$dir"
cp -R "$dir" "$work/older"
commit 9.8.7 newer

# The source tarballs alone, into .. and so into the name with the newline.
ok --source ..
[ "$(listing "$parent")" = "SHA256SUMS${nl}repo${nl}tailat-9.8.7.tar.gz${nl}tailat_9.8.7.orig.tar.gz" ] ||
	fail "release.sh --source .. wrote other files: $(listing "$parent")"
[ -z "$(listing "$work/p")" ] || fail "release.sh --source .. wrote into the namesake without the newline"
verified "$parent"
cmp "$parent/tailat-9.8.7.tar.gz" "$parent/tailat_9.8.7.orig.tar.gz" ||
	fail "the orig tarball is not the source tarball"
tar -tzf "$parent/tailat-9.8.7.tar.gz" >"$work/list"
printf 'tailat-9.8.7/%s\n' '' CMakeLists.txt CMakePresets.json LICENSE cmake/ cmake/x86_64-linux-musl.cmake packaging/ \
	packaging/common.sh packaging/release.sh packaging/static-README.md packaging/version.sh tailat tailat.1 |
	diff -u - "$work/list" || fail "the source tarball holds other files (- expected, + got)"

# A failing git archive, by a git first on PATH, and a failing build, over
# the older release: DIR does not change, and the message names the step.
real_git=$(command -v git)
mkdir "$work/bin"
cat >"$work/bin/git" <<EOF
#!/bin/sh
for a; do
	[ "\$a" != archive ] || { echo 'fatal: archive broken here' >&2; exit 128; }
done
exec '$real_git' "\$@"
EOF
chmod +x "$work/bin/git"
cp -R "$dir" "$work/before"
for mode in --source ""; do
	run PATH="$work/bin:$PATH" -- ${mode:+"$mode"} "$dir"
	[ "$status" -ne 0 ] || fail "release.sh $mode exits 0 with git archive failing"
	case $(cat "$work/out") in
	*"fatal: archive broken here"*"release.sh: git archive failed"*) ;;
	*"release.sh: no /usr/share/doc/musl/copyright"* | *"release.sh: the static build is for x86-64"*)
		[ "$mode" = "" ] || fail "release.sh --source asked for musl"
		;;
	*) cat "$work/out" >&2; fail "release.sh $mode: not git archive's failure" ;;
	esac
	unchanged "$dir" "$work/before"
done
if [ -n "$full" ]; then
	run BREAK_BUILD=1 -- "$dir"
	case $status:$(cat "$work/out") in
	0:*) fail "release.sh exits 0 with the build failing" ;;
	*"the build is broken here"*"release.sh: the musl build failed") ;;
	*) cat "$work/out" >&2; fail "release.sh: not the build's failure" ;;
	esac
	unchanged "$dir" "$work/before"
fi

# The second version beside the first: the source tarballs, then the
# whole release, then the whole release again, identical and so let be.
ok --source "$dir"
verified "$dir"
ok ${largest:+"$largest"} "$dir"
verified "$dir"
{ release_files 9.8.6 "$full" && release_files 9.8.7 "$full" && echo SHA256SUMS; } | LC_ALL=C sort >"$work/want"
listing "$dir" | LC_ALL=C sort | diff -u "$work/want" - || fail "DIR holds other files (- expected, + got)"
cmp "$dir/tailat-9.8.7.tar.gz" "$parent/tailat-9.8.7.tar.gz" || fail "the same commit gave other bytes"
rm -rf "$work/before"
cp -R "$dir" "$work/before"
ok ${largest:+"$largest"} "$dir"
unchanged "$dir" "$work/before"

# A commit after the release, with no new version: its tarball is refused
# by its name, and DIR stays as it was.
echo 'the licence, changed' >"$repo/LICENSE"
commit 9.8.7 'after the release'
for mode in --source ${full:+""}; do
	refused "$dir/tailat-9.8.7.tar.gz exists with other bytes: a name keeps the bytes it was released with, so this commit needs a new version" ${mode:+"$mode"} "$dir"
	unchanged "$dir" "$work/before"
done
git -C "$repo" reset -q --hard HEAD~1
# Each release file with other bytes is refused, by its name, though
# SHA256SUMS agrees with them; a SHA256SUMS that does not verify is
# refused, where a file it lists changed or is missing.
for f in $(release_files 9.8.7 "$full"); do
	d=$work/other
	cp -R "$dir" "$d"
	echo 'other bytes' >"$d/$f"
	{ release_files 9.8.6 "$full" && release_files 9.8.7 "$full"; } >"$work/names"
	(cd "$d" && xargs sha256sum -- <"$work/names" >SHA256SUMS)
	cp -R "$d" "$work/copy"
	refused "$d/$f exists with other bytes" ${largest:+"$largest"} "$d"
	unchanged "$d" "$work/copy"
	rm -rf "$d" "$work/copy"
done
d=$work/sums
for change in changed missing; do
	cp -R "$dir" "$d"
	case $change in
	changed) echo changed >>"$d/tailat-9.8.6.tar.gz" ;;
	missing) rm "$d/tailat-9.8.7.tar.gz" ;;
	esac
	cp -R "$d" "$work/copy"
	refused "$d/SHA256SUMS does not verify the files it lists" --source "$d"
	unchanged "$d" "$work/copy"
	rm -rf "$d" "$work/copy"
done

# A directory where a release file goes is refused, and left as it is.
for f in $(release_files 9.8.7 "$full") SHA256SUMS; do
	d=$work/in-the-way
	mkdir -p "$d/$f"
	refused "$d/$f is in the way: it is not a file" ${largest:+"$largest"} "$d"
	if [ "$(listing "$d")" != "$f" ] || [ -n "$(listing "$d/$f")" ]; then
		fail "release.sh changed $d: $(listing "$d")"
	fi
	rm -rf "$d"
done

# Two runs into one DIR at once, the first held at its N-th ln by a
# wrapper that waits on a fifo while the second runs whole: of two
# versions, or of one, with the first held after a link. Each run that
# succeeded has its files in DIR, as a run alone makes them; one that
# failed says why; SHA256SUMS verifies and lists every file. Then the
# first run is killed, SIGKILL, where it is held: the next run into DIR
# removes what it left there.
real_ln=$(command -v ln)
slow=$work/slow
mkdir "$slow"
cat >"$slow/ln" <<EOF
#!/bin/sh
if [ -n "\${SLOW_AT-}" ]; then
	read -r n <"\$SLOW_COUNT"
	n=\$((n + 1))
	echo "\$n" >"\$SLOW_COUNT"
	if [ "\$n" -eq "\$SLOW_AT" ]; then
		echo "held \$\$ \$PPID" >"\$SLOW_HELD"
		read -r go <"\$SLOW_GO"
	fi
fi
exec '$real_ln' "\$@"
EOF
chmod +x "$slow/ln"
repo2=$work/repo2
git clone -q "$repo" "$repo2"
(
	cd "$repo2"
	sed -i 's/VERSION 9.8.7/VERSION 9.8.8/' CMakeLists.txt
	GIT_AUTHOR_DATE=@1700000100 GIT_COMMITTER_DATE=@1700000100 \
		git -c user.name=t -c user.email=t@example.org commit -q -am 9.8.8
)
(cd "$repo2" && packaging/release.sh ${largest:+"$largest"} "$work/alone-9.8.8") >"$work/out" 2>&1 ||
	{ cat "$work/out" >&2; fail "release.sh of 9.8.8 alone failed"; }
# held N REPO ARG...: release.sh ARG... in REPO, started and held at its
# N-th ln, with TMPDIR held_tmp if that is set; the wrapper's pid and
# release.sh's in held_pids.
held_tmp=
held() {
	rm -f "$work/held" "$work/go"
	mkfifo "$work/held" "$work/go"
	echo 0 >"$work/slow-count"
	(
		n=$1 r=$2
		shift 2
		status=0
		(cd "$r" && SLOW_AT=$n SLOW_COUNT=$work/slow-count SLOW_HELD=$work/held SLOW_GO=$work/go \
			TMPDIR=${held_tmp:-${TMPDIR:-/tmp}} PATH="$slow:$PATH" exec packaging/release.sh "$@") >"$work/out-held" 2>&1 </dev/null || status=$?
		echo "exit $status" >"$work/held"
		# Not the shell's word on a run killed, but the status alone.
	) 2>/dev/null &
	read -r what held_pids <"$work/held"
	[ "$what" = held ] || { cat "$work/out-held" >&2; fail "release.sh $* ended ($what $held_pids) before its ln number $1"; }
}
# ended: the held run's status, once it has ended, in held_status.
ended() {
	read -r what held_status <"$work/held"
	wait
	[ "$what" = exit ] || fail "the held run said '$what $held_status'"
}
# outcome DIR STATUS VERSION OUT...: of runs of VERSION, each with its
# status and output, each that succeeded has its files in DIR, those of
# a run alone, and each that failed says why; one succeeded at least.
outcome() {
	d=$1
	shift
	verified "$d"
	passed=0
	while [ $# -gt 0 ]; do
		case $2 in
		9.8.7) alone=$dir ;;
		*) alone=$work/alone-$2 ;;
		esac
		if [ "$1" -eq 0 ]; then
			passed=$((passed + 1))
			for f in $(release_files "$2" "$full"); do
				cmp "$alone/$f" "$d/$f" || fail "$d/$f is not what release.sh makes of $2 alone"
			done
		else
			case $(cat "$3") in
			*"release.sh: "*) ;;
			*) cat "$3" >&2; fail "a run of $2 failed, status $1, without saying why" ;;
			esac
		fi
		shift 3
	done
	[ "$passed" -gt 0 ] || fail "neither run into $d succeeded"
}
for race in "1 9.8.8" "1 9.8.7" "2 9.8.7"; do
	# shellcheck disable=SC2086 # the row's two words
	set -- $race
	case $2 in
	9.8.7) r=$repo ;;
	*) r=$repo2 ;;
	esac
	d=$work/race
	rm -rf "$d"
	cp -R "$work/older" "$d"
	held "$1" "$repo" ${largest:+"$largest"} "$d"
	status=0
	(cd "$r" && packaging/release.sh ${largest:+"$largest"} "$d") >"$work/out" 2>&1 || status=$?
	echo go >"$work/go"
	ended
	outcome "$d" "$held_status" 9.8.7 "$work/out-held" "$status" "$2" "$work/out"
	echo "release: two runs at once, of 9.8.7 held at its ln number $1 and of $2: status $held_status and $status"
done
# shellcheck disable=SC2086 # the two pids
kill_held() { kill -s KILL $held_pids; }
d=$work/killed
cp -R "$work/older" "$d"
held_tmp=$work/tmp-killed
mkdir "$held_tmp"
held 1 "$repo" ${largest:+"$largest"} "$d"
kill_held
ended
[ "$held_status" -eq 137 ] || fail "the run killed at its ln exits $held_status"
listing "$d" >"$work/left"
grep -q '^[.]tailat-release[.]' "$work/left" || fail "the run killed at its ln left nothing in $d to remove"
ok ${largest:+"$largest"} "$d"
[ "$(listing "$d" | LC_ALL=C sort)" = "$(listing "$work/before" | LC_ALL=C sort)" ] ||
	fail "the run after one killed left $(listing "$d") in $d"
outcome "$d" 0 9.8.7 "$work/out"

# A DIR that is not there is made, with its parents, and is gone again
# after a failure.
run PATH="$work/bin:$PATH" -- --source "$work/new/a/"
[ "$status" -ne 0 ] || fail "release.sh --source exits 0 with git archive failing"
[ ! -e "$work/new" ] || fail "a failed run left $work/new"
ok --source "$work/new/a/"
[ "$(listing "$work/new/a")" = "SHA256SUMS${nl}tailat-9.8.7.tar.gz${nl}tailat_9.8.7.orig.tar.gz" ] ||
	fail "release.sh --source into a new DIR wrote other files: $(listing "$work/new/a")"
verified "$work/new/a"
mv "$work/new" "$work/new-whole"
# A parent that another run makes meanwhile, by a mkdir first on PATH
# that makes it just before release.sh does, is that run's: after a
# failure, release.sh removes the directory it made below it, and leaves
# the one above it, which holds that run's.
real_mkdir=$(command -v mkdir)
mkdir "$work/meanwhile"
cat >"$work/meanwhile/mkdir" <<EOF
#!/bin/sh
[ "\$1" != "$work/new/a" ] || '$real_mkdir' "\$1"
exec '$real_mkdir' "\$@"
EOF
chmod +x "$work/meanwhile/mkdir"
run PATH="$work/meanwhile:$work/bin:$PATH" -- --source "$work/new/a/b"
[ "$status" -ne 0 ] || fail "release.sh --source exits 0 with git archive failing"
[ -d "$work/new/a" ] || fail "$work/new/a, made meanwhile, is not there after the failed run"
[ -z "$(listing "$work/new/a")" ] || fail "a failed run under a parent made meanwhile left $(listing "$work/new/a")"
rm -r "$work/new"

# Each command release.sh runs, in turn, fails, or sends release.sh HUP,
# INT or TERM, INT and HUP to its process group as a terminal does; each
# time DIR is as it was or holds the whole release, and TMPDIR is empty.
# release.sh runs in a session of its own for this, with the wrappers
# alone on PATH, so that a command not wrapped fails the test. rm and
# rmdir, which undo the run, are not made to fail: nothing could undo a
# failing undo.
hook=$work/hook
mkdir "$hook"
for cmd in cat cmake cmp cp dirname flock git grep gzip ln make mkdir mktemp mv rm rmdir sed sh sha256sum tar uname; do
	case $cmd in
	rm | rmdir) failing=: ;;
	*) failing='exit 1' ;;
	esac
	cat >"$hook/$cmd" <<EOF
#!/bin/sh
read -r n <"\$HOOK_COUNT"
n=\$((n + 1))
echo "\$n" >"\$HOOK_COUNT"
if [ "\$n" -eq "\$HOOK_STEP" ]; then
	echo "$cmd \$*" >"\$HOOK_FIRED"
	case \$HOOK_ACTION in
	fail) $failing ;;
	TERM) kill -s TERM "\$HOOK_PID" ;;
	*) kill -s "\$HOOK_ACTION" -- "-\$HOOK_PID" ;;
	esac
fi
exec '$(command -v "$cmd")' "\$@"
EOF
	chmod +x "$hook/$cmd"
done
real_sh=$(command -v sh)
real_setsid=$(command -v setsid)
mkdir "$work/tmp"
# steps BEFORE WHOLE TOP SUB ARG...: release.sh ARG... TOPSUB with each of
# its commands made to fail or signal in turn, TOP a copy of BEFORE, or
# missing where BEFORE is -, each time; TOP ends as BEFORE, the run
# failing, or as WHOLE.
steps() {
	before=$1 whole=$2 top=$3 sub=$4
	shift 4
	step=1
	was=0
	all=0
	while :; do
		for action in fail HUP INT TERM; do
			rm -rf "$top" "$work/fired"
			[ "$before" = - ] || cp -R "$before" "$top"
			echo 0 >"$work/count"
			status=0
			(
				cd "$repo"
				export HOOK_COUNT="$work/count" HOOK_STEP="$step" HOOK_ACTION="$action" \
					HOOK_FIRED="$work/fired" PATH="$hooks" TMPDIR="$work/tmp"
				# The generator runs make, which is wrapped, and no other tool.
				unset CMAKE_GENERATOR
				# shellcheck disable=SC2016 # for the shell that becomes release.sh
				"$real_setsid" -w "$real_sh" -c 'HOOK_PID=$$ && export HOOK_PID && exec "$0" packaging/release.sh "$@"' \
					"$real_sh" "$@" "$top$sub"
			) >"$work/out" 2>&1 </dev/null || status=$?
			if [ ! -e "$work/fired" ]; then
				# Past the last command: the run is whole, and both ends
				# were seen.
				diff -r "$whole" "$top" >&2 || fail "release.sh $*: DIR not whole"
				if [ "$was" -eq 0 ] || [ "$all" -eq 0 ]; then
					fail "release.sh $*: DIR as it was $was times, whole $all times"
				fi
				echo "release: release.sh $*: each of its $((step - 1)) commands failed, and signalled"
				return 0
			fi
			what="release.sh $*, $action at step $step, $(cat "$work/fired")"
			# Where flock fails, as when another run holds DIR, the
			# directories made for DIR are left to that run, empty.
			left=
			if [ "$before" = - ] && [ -e "$top" ]; then
				case $action:$(cat "$work/fired") in
				"fail:flock "*) left=$(find "$top" ! -type d) ;;
				*) left=$top ;;
				esac
			fi
			if diff -r "$whole" "$top" >/dev/null 2>&1; then
				# A release made whole is reported: the run succeeds
				# or says what failed.
				[ "$status" -eq 0 ] || grep -q 'release\.sh: ' "$work/out" ||
					fail "$what: DIR whole, but status $status and no message"
				all=$((all + 1))
			elif [ "$status" -ne 0 ] && { { [ "$before" = - ] && [ -z "$left" ]; } ||
				diff -r "$before" "$top" >/dev/null 2>&1; }; then
				was=$((was + 1))
			else
				cat "$work/out" >&2
				diff -r "$whole" "$top" >&2 || :
				fail "$what: status $status, DIR neither as it was nor whole"
			fi
			[ -z "$(listing "$work/tmp")" ] || fail "$what: left $(listing "$work/tmp") in TMPDIR"
		done
		step=$((step + 1))
	done
}
# --source on a machine without flock(1), where no lock is taken.
hooks=$work/no-flock
mkdir "$hooks"
for f in "$hook"/*; do
	[ "${f##*/}" = flock ] || ln -s "$f" "$hooks/"
done
steps - "$work/new-whole" "$work/new" /a/ --source
hooks=$hook
steps - "$work/new-whole" "$work/new" /a/ --source
steps "$work/older" "$work/before" "$work/sig" "" ${largest:+"$largest"}
echo "release: passed"
