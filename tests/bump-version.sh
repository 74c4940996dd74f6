#!/bin/sh
# SPDX-License-Identifier: ISC
# Usage: bump-version.sh SOURCE_DIR
# packaging/bump-version.sh in a scratch repository holding copies of the
# five files that repeat the version, set to 9.8.7: a VERSION that is not
# three or four numbers above 9.8.7 is refused, as is a tree whose product
# sources changed since the benchmark run README.md quotes, by a commit
# or a new file, or that quotes none, and nothing is edited; a failing or
# wrong step, or a signal during dch or during the put-back itself, puts
# the files back and says so, or names the one it could not; and 9.10.0,
# above 9.8.7 by number though not as text, edits the five as the version
# tests want, then 9.10.1 after it, from NEWS.md's Unreleased heading,
# and 9.10.1.1. Exits 77, skipped, where git or debian/ is missing, and
# after the refusals where dch (Debian's devscripts) is.
set -eu
src=$1

fail() { printf 'bump-version: %s\n' "$*" >&2; exit 1; }
command -v git >/dev/null || { echo "bump-version: skipped: no git"; exit 77; }
# A source tarball leaves debian/ out, and a release is not made from one.
[ -f "$src/debian/changelog" ] || { echo "bump-version: skipped: no debian/changelog"; exit 77; }

work=$(mktemp -d "${TMPDIR:-/tmp}/tailat-bump.XXXXXX")
trap 'rm -rf "$work"' EXIT
repo=$work/repo
nl='
'
files="CMakeLists.txt tailat.1 NEWS.md debian/changelog packaging/tailat.spec"
mkdir -p "$repo/packaging" "$repo/tests" "$repo/debian" "$repo/cmake" "$repo/bench/runs"
for f in $files packaging/version.sh packaging/bump-version.sh packaging/common.sh tests/version.sh; do
	cp "$src/$f" "$repo/$f"
done
cd "$repo"
# The copy starts as a release leaves it: notes of the source's own
# Unreleased section, if any, would change what each bump edits.
sed -i '/^## Unreleased$/,/^## [0-9]/{/^## [0-9]/!d;}' NEWS.md
cur=$(sed -n 's/^[[:space:]]*VERSION \([0-9.]*\)$/\1/p' CMakeLists.txt)
# shellcheck disable=SC2086 # the names hold no blanks
sed -i "s/$(printf '%s\n' "$cur" | sed 's/[.]/[.]/g')/9.8.7/g" $files
for f in core.h command.cpp bash.cpp zsh.cpp zsh-module.c zsh-module.h cmake/x86_64-linux-musl.cmake; do
	echo "// $f" >"$f"
done
git init -q
# commit MESSAGE: a commit of what the tree holds.
commit() {
	git add -A
	git -c user.name=t -c user.email=t@example.org commit -q -m "$1"
}
commit sources
# The benchmark run measured the commit of the sources; README.md quotes it.
measured=$(git rev-parse --short=12 HEAD)
run=bench/runs/2027-01-01-$measured.md
echo "the run at $measured" >"$run"
echo "Figures from [one run]($run)." >README.md
commit 'the benchmark run'
for copy in manual news debian rpm rpm_changelog; do
	sh tests/version.sh "$copy" . 9.8.7 >/dev/null || fail "the $copy copy does not say 9.8.7 to begin with"
done

# refused MESSAGE VERSION: bump-version.sh VERSION fails saying MESSAGE,
# and the tree is as committed.
refused() {
	status=0
	PATH=$work/bin:$PATH packaging/bump-version.sh "$2" >"$work/out" 2>&1 || status=$?
	[ "$status" -ne 0 ] || fail "bump-version.sh '$2' exits 0, not refusing: $1"
	case $(cat "$work/out") in
	*"bump-version.sh: $1"*) ;;
	*) cat "$work/out" >&2; fail "bump-version.sh '$2': not '$1'" ;;
	esac
	[ -z "$(git status --porcelain)" ] || { git status --short >&2; fail "bump-version.sh '$2' left the tree changed"; }
}
mkdir "$work/bin"

for v in 9.8.7 9.8.6 9.8.6.1 9.7.10 1.2.0 0.0.1; do
	refused "$v is not above the current version, 9.8.7" "$v"
done
# Three or four numbers, as CMake's project(VERSION) takes at most four;
# a newline makes two lines, of which each alone would be a version.
for v in '' 9.9.0-rc1 v9.9.0 9.09.0 9..0 .9 9.9. '9.9 0' 9.9 10 9.9.0.0.1 "9.9.0${nl}9.9.1"; do
	refused "'$v' is not a version" "$v"
done

# The benchmark run: the README must quote one, in the tree, of a commit
# in the repository, and the product sources must be as they were then.
for readme in "no run" "[a](bench/runs/2027-01-01-$measured.md) [b](bench/runs/2027-01-02-$measured.md)" \
	"[a](bench/runs/2027-01-02-$measured.md)" "[a](bench/runs/2027-01-01-0123456789ab.md)"; do
	echo "$readme" >README.md
	: >bench/runs/2027-01-01-0123456789ab.md
	commit "README: $readme"
	case $readme in
	"no run") want="README.md quotes no benchmark run" ;;
	*"[b]"*) want="README.md quotes more than one benchmark run" ;;
	*2027-01-02*) want="README.md quotes bench/runs/2027-01-02-$measured.md, which is not in the tree" ;;
	*) want="bench/runs/2027-01-01-0123456789ab.md measured 0123456789ab, which is not in this repository" ;;
	esac
	refused "$want" 9.9.0
	git reset -q --hard HEAD~1
done
for f in core.h command.cpp bash.cpp zsh.cpp zsh-module.c zsh-module.h cmake/x86_64-linux-musl.cmake CMakeLists.txt; do
	echo '// changed' >>"$f"
	commit "change $f"
	refused "$f changed since the benchmark run README.md quotes, $run: record it again with bench/record.sh" 9.9.0
	git reset -q --hard HEAD~1
done
# So does a file not yet tracked, beside the benchmark run's.
echo '# new' >cmake/new.cmake
status=0
packaging/bump-version.sh 9.9.0 >"$work/out" 2>&1 || status=$?
grep -q "bump-version.sh: cmake/new.cmake changed since" "$work/out" ||
	{ cat "$work/out" >&2; fail "a new file under cmake/ is not refused"; }
rm cmake/new.cmake
[ -z "$(git status --porcelain)" ] || fail "bump-version.sh edited with a new file under cmake/"
# Changes not committed count too.
echo '// changed' >>command.cpp
status=0
packaging/bump-version.sh 9.9.0 >"$work/out" 2>&1 || status=$?
grep -q "bump-version.sh: command.cpp changed since" "$work/out" || { cat "$work/out" >&2; fail "a change not committed to command.cpp is not refused"; }
git checkout -q command.cpp
[ -z "$(git status --porcelain)" ] || fail "bump-version.sh edited with command.cpp changed"
# Nor is a tree edited whose copies of the version have changes.
echo 'notes' >>NEWS.md
status=0
packaging/bump-version.sh 9.9.0 >"$work/out" 2>&1 || status=$?
grep -qx "bump-version.sh: commit the changes to these first: NEWS.md" "$work/out" ||
	{ cat "$work/out" >&2; fail "NEWS.md with changes is not refused"; }
[ "$(git status --porcelain)" = " M NEWS.md" ] || fail "bump-version.sh edited with NEWS.md changed"
git checkout -q NEWS.md

# A dch that fails, and one that does nothing: the first edits are put
# back, by the failure or by the version test of debian/changelog, and
# the run says so once they are.
back="bump-version.sh: $files are put back as they were"
for dch in 'exit 1' 'exit 0'; do
	printf '#!/bin/sh\n%s\n' "$dch" >"$work/bin/dch"
	chmod +x "$work/bin/dch"
	case $dch in
	'exit 1') want="dch failed" ;;
	*) want="the debian version test fails after the edit" ;;
	esac
	refused "$want$nl$back" 9.10.0
done

# A signal during the put-back, to bump-version.sh (TERM) or its process
# group (HUP, INT, QUIT, as a terminal sends them), at each file it puts
# back, by a cp first on PATH: every file is put back, and the run says
# so. A put-back that fails is named, its copy kept, and no other is said
# to be put back. A signal during dch, whose dch leaves
# debian/changelog.dch: the files are put back and the .dch goes, or
# every later dch would refuse. The runs are each in a session of their
# own.
if command -v setsid >/dev/null; then
	mkdir "$work/tmp"
	cat >"$work/bin/cp" <<EOF
#!/bin/sh
case \$2 in
"\$TMPDIR"/*)
	case \${PUT_BACK-} in
	TERM) kill -s TERM "\$PPID" ;;
	HUP | INT | QUIT) kill -s "\$PUT_BACK" 0 ;;
	fail) [ "\$3" != NEWS.md ] || exit 1 ;;
	esac
	;;
esac
exec '$(command -v cp)' "\$@"
EOF
	chmod +x "$work/bin/cp"
	# session NAME=VALUE...: bump-version.sh 9.10.0 in a session of its
	# own, with NAME in its environment and $work/bin first on PATH, and
	# no core file of a command QUIT stops; its status in status, its
	# output in $work/out.
	session() {
		status=0
		env "$@" PATH="$work/bin:$PATH" TMPDIR="$work/tmp" setsid -w sh -c 'ulimit -c 0 && exec packaging/bump-version.sh 9.10.0' \
			>"$work/out" 2>&1 </dev/null || status=$?
		[ "$status" -ne 0 ] || fail "bump-version.sh exits 0 with $*"
	}
	for signal in TERM HUP INT QUIT; do
		session PUT_BACK=$signal
		[ -z "$(git status --porcelain)" ] || { git status --short >&2; fail "a $signal during the put-back left the tree changed"; }
		grep -qxF "$back" "$work/out" || { cat "$work/out" >&2; fail "a $signal during the put-back: not '$back'"; }
	done
	session PUT_BACK=fail
	case $(cat "$work/out") in
	*"are put back"*) cat "$work/out" >&2; fail "with NEWS.md not put back, the run says files are put back" ;;
	*"bump-version.sh: cannot put NEWS.md back: it is edited; as it was, it is $work/tmp/"*) ;;
	*) cat "$work/out" >&2; fail "NEWS.md not put back is not named" ;;
	esac
	copy=$(sed -n "s|^bump-version.sh: cannot put NEWS.md back: it is edited; as it was, it is ||p" "$work/out")
	git show HEAD:NEWS.md >"$work/news"
	cmp "$work/news" "$copy" || fail "the copy of NEWS.md kept, $copy, is not NEWS.md as it was"
	[ "$(git status --porcelain)" = " M NEWS.md" ] || { git status --short >&2; fail "a failed put-back of NEWS.md: not NEWS.md alone changed"; }
	git checkout -q NEWS.md
	rm -rf "$work/tmp"/*
	rm "$work/bin/cp"
	for signal in TERM HUP INT QUIT; do
		printf '#!/bin/sh\necho partial >debian/changelog.dch\nkill -s %s 0\n' "$signal" >"$work/bin/dch"
		session
		[ -z "$(git status --porcelain)" ] || { git status --short >&2; fail "a $signal during dch left the tree changed"; }
		grep -qxF "$back" "$work/out" || { cat "$work/out" >&2; fail "a $signal during dch: not '$back'"; }
		[ -z "$(ls -A "$work/tmp")" ] || fail "a $signal during dch left $(ls -A "$work/tmp") in TMPDIR"
	done
else
	echo "bump-version: the signals not tried: no setsid"
fi
rm "$work/bin/dch"
# A debian/changelog.dch already there is left alone, and refused.
echo 'a dch under way' >debian/changelog.dch
status=0
packaging/bump-version.sh 9.10.0 >"$work/out" 2>&1 || status=$?
grep -qxF "bump-version.sh: debian/changelog.dch is there, as a dch that was stopped leaves it: remove it, once no dch is running" "$work/out" ||
	{ cat "$work/out" >&2; fail "a debian/changelog.dch there is not refused"; }
[ "$(cat debian/changelog.dch)" = 'a dch under way' ] || fail "bump-version.sh changed a debian/changelog.dch it did not make"
rm debian/changelog.dch
[ -z "$(git status --porcelain)" ] || { git status --short >&2; fail "bump-version.sh edited with a debian/changelog.dch there"; }

command -v dch >/dev/null || { echo "bump-version: skipped: the edits, as there is no dch"; exit 77; }
# bumped VERSION: bump-version.sh VERSION succeeds and changes the five
# lines, and lines added, alone; each version test agrees.
bumped() {
	packaging/bump-version.sh "$1" >"$work/out" 2>&1 || { cat "$work/out" >&2; fail "bump-version.sh $1 failed"; }
	git diff --numstat >"$work/numstat"
	# CMakeLists.txt, tailat.1 and Version: change a line each; NEWS.md
	# gains a heading and a blank line (news=2), or its Unreleased heading
	# changes (news=1), debian/changelog an entry of six lines, %changelog
	# one of three.
	printf '%s\t%s\t%s\n' 1 1 CMakeLists.txt "$news" $((2 - news)) NEWS.md 6 0 debian/changelog 4 1 packaging/tailat.spec 1 1 tailat.1 |
		diff -u - "$work/numstat" || fail "bump-version.sh $1 changed other lines (- expected, + got)"
	for copy in manual news debian rpm rpm_changelog; do
		sh tests/version.sh "$copy" . "$1" >"$work/out" 2>&1 || { cat "$work/out" >&2; fail "bump-version.sh $1: the $copy copy disagrees"; }
	done
	[ "$(sed -n 's/^[[:space:]]*VERSION \([0-9.]*\)$/\1/p' CMakeLists.txt)" = "$1" ] ||
		fail "bump-version.sh $1: CMakeLists.txt does not say VERSION $1"
	commit "Release $1"
}
news=2
bumped 9.10.0
# The release changed CMakeLists.txt's VERSION line alone since the run.
# NEWS.md's notes since, under an `## Unreleased` heading on top, which
# the news version test takes, go under the release's heading.
sed -i '0,/^## /s//## Unreleased\n\n- A change.\n\n## /' NEWS.md
sh tests/version.sh news . 9.10.0 >"$work/out" 2>&1 || { cat "$work/out" >&2; fail "the news version test refuses an Unreleased heading on top"; }
commit 'Unreleased notes'
news=1
bumped 9.10.1
[ "$(sed -n '/^## /{N;N;p;q;}' NEWS.md)" = "## 9.10.1 ($(TZ=UTC0 date +%F))${nl}${nl}- A change." ] ||
	fail "the notes under Unreleased are not under 9.10.1's heading: $(sed -n '/^## /{N;N;p;q;}' NEWS.md)"
# Four numbers, as CMake takes them.
news=2
bumped 9.10.1.1
echo "bump-version: passed"
