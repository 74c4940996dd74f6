#!/bin/sh
# SPDX-License-Identifier: ISC
# Usage: packaging/bump-version.sh VERSION
# Makes VERSION the version of the tree, in every line that repeats it:
# project(VERSION) in CMakeLists.txt, the manual's .Os, NEWS.md's first
# heading, `## VERSION (YYYY-MM-DD)`, which replaces an `## Unreleased`
# heading on top or else is added above the first heading, a new top
# entry of debian/changelog, by dch (Debian's devscripts), and the RPM
# build file's Version:, Release: 1 and a new top %changelog entry.
# VERSION is three or four numbers, as project(VERSION) takes them, and
# above the version at HEAD. Each edit is checked by its version test,
# tests/version.sh; the first failure or a signal puts the five files
# back, and says so once they are.
# It edits nothing where one of the five has changes not committed, where
# debian/changelog.dch, which a dch that was stopped leaves, is there, or
# where the product's sources, core.h, command.cpp, bash.cpp, zsh.cpp,
# zsh-module.c, zsh-module.h, CMakeLists.txt but for its VERSION line,
# and cmake/, untracked files too, changed since the benchmark run that
# README.md quotes, bench/runs/YYYY-MM-DD-COMMIT.md: the run is then
# made again, by bench/record.sh, and quoted.
# What is left for the release: its notes under NEWS.md's new heading,
# those gathered under Unreleased looked over, the commit, the tag, and
# packaging/release.sh.
set -eu

[ $# -eq 1 ] || { echo 'usage: bump-version.sh VERSION' >&2; exit 2; }
new=$1
cd "$(dirname "$0")/.."
# shellcheck source=packaging/common.sh
. packaging/common.sh
files="CMakeLists.txt tailat.1 NEWS.md debian/changelog packaging/tailat.spec"
sources="core.h command.cpp bash.cpp zsh.cpp zsh-module.c zsh-module.h cmake/"

# Three or four numbers, as project(VERSION) takes at most four and the
# packages' versions want three, without leading zeros, which would
# compare equal to the number without them; on one line, as grep -x would
# take each line of several.
case $new in
*"
"*) version= ;;
*) version=$(grep -Ex '(0|[1-9][0-9]*)(\.(0|[1-9][0-9]*)){2,3}' <<EOF
$new
EOF
) || : ;;
esac
[ -n "$version" ] || fail "'$new' is not a version: three or four numbers and dots, as 1.4.0"
old=$(sh packaging/version.sh) || exit 1
higher=$(printf '%s\n' "$old" "$new" | sort -V) || fail "sort -V failed"
if [ "$new" = "$old" ] || [ "${higher##*
}" != "$new" ]; then
	fail "$new is not above the current version, $old"
fi

for f in $files; do
	[ -f "$f" ] || fail "no $f"
done
# shellcheck disable=SC2086 # the names hold no blanks
git diff --quiet HEAD -- $files || fail "commit the changes to these first: $(git diff --name-only HEAD -- $files)"
dch_left=debian/changelog.dch
[ ! -e "$dch_left" ] ||
	fail "$dch_left is there, as a dch that was stopped leaves it: remove it, once no dch is running"

# The benchmark run the README quotes, the one CI holds to the history.
runs=$(quoted_runs)
case $runs in
'') fail "README.md quotes no benchmark run, bench/runs/YYYY-MM-DD-COMMIT.md: record one with bench/record.sh and quote it" ;;
*"
"*) fail "README.md quotes more than one benchmark run: $runs" ;;
esac
[ -f "$runs" ] || fail "README.md quotes $runs, which is not in the tree"
commit=${runs##*-}
commit=${commit%.md}
git rev-parse -q --verify "$commit^{commit}" >/dev/null || fail "$runs measured $commit, which is not in this repository"
# shellcheck disable=SC2086 # the names hold no blanks
changed=$(git diff --name-only "$commit" -- $sources) || fail "git diff failed"
# shellcheck disable=SC2086 # the names hold no blanks
untracked=$(git ls-files --others --exclude-standard -- $sources) || fail "git ls-files failed"
tmp=$(mktemp -d)
kept=
dched=
done=
# The five files are put back unless every edit was made and checked,
# with the signals ignored, so that none stops the put-back; where one
# is not put back, its copy is kept, and named.
restore() {
	trap '' HUP INT QUIT TERM
	[ -z "$dched" ] || [ -n "$done" ] || rm -f "$dch_left"
	if [ -n "$kept" ] && [ -z "$done" ]; then
		back=
		for f in $files; do
			copy=$tmp/$(echo "$f" | tr / _)
			if ! cp -p "$copy" "$f"; then
				echo "bump-version.sh: cannot put $f back: it is edited; as it was, it is $copy" >&2
				back=no
			fi
		done
		if [ -n "$back" ]; then
			return
		fi
		echo "bump-version.sh: $files are put back as they were" >&2
	fi
	rm -rf "$tmp"
}
trap restore EXIT
trap 'exit 1' HUP INT QUIT TERM
git show "$commit:CMakeLists.txt" >"$tmp/then" || fail "git show $commit:CMakeLists.txt failed"
# A release changes the VERSION line alone, which the benchmark does not
# measure.
version_line='/^[[:space:]]*VERSION [0-9.]*$/d'
sed "$version_line" "$tmp/then" >"$tmp/then.cmake"
sed "$version_line" CMakeLists.txt >"$tmp/now.cmake"
cmp -s "$tmp/then.cmake" "$tmp/now.cmake" || changed="$changed CMakeLists.txt"
stale=
for f in $changed $untracked; do
	stale="$stale $f"
done
[ -z "$stale" ] ||
	fail "${stale# } changed since the benchmark run README.md quotes, $runs: record it again with bench/record.sh and quote the new run"
command -v dch >/dev/null || fail "no dch: install devscripts"

for f in $files; do
	cp -p "$f" "$tmp/$(echo "$f" | tr / _)" || fail "cannot keep a copy of $f"
done
kept=yes
# check COPY: the version test of COPY says the tree's version is $new.
check() {
	out=$(sh tests/version.sh "$1" . "$new" 2>&1) || {
		printf '%s\n' "$out" >&2
		fail "the $1 version test fails after the edit"
	}
}
export TZ=UTC0
now=$(date +%s)
sed -i "s/^\tVERSION .*/\tVERSION $new/" CMakeLists.txt
said=$(sed -n 's/^[[:space:]]*VERSION \([0-9.]*\)$/\1/p' CMakeLists.txt)
[ "$said" = "$new" ] || fail "CMakeLists.txt says VERSION '$said' after the edit"
sed -i "s/^\.Os tailat .*/.Os tailat $new/" tailat.1
check manual
heading="## $new ($(date -d "@$now" +%F))"
if [ "$(sed -n '/^## /{p;q;}' NEWS.md)" = "## Unreleased" ]; then
	sed -i "0,/^## Unreleased\$/s//$heading/" NEWS.md
	notes="the notes that were under NEWS.md's Unreleased heading are under the new one"
else
	sed -i "0,/^## /s//$heading\n\n## /" NEWS.md
	notes="the notes go under NEWS.md's new heading"
fi
check news
dched=yes
DEBFULLNAME='tailat maintainers' DEBEMAIL=tailat@example.org \
	dch --newversion "$new-1" --distribution unstable --no-auto-nmu --preserve \
	'New upstream release.' || fail "dch failed"
check debian
sed -i -e "s/^\(Version: *\).*/\1$new/" -e "s/^\(Release: *\)[0-9]*/\11/" \
	-e "/^%changelog/a * $(LC_ALL=C date -d "@$now" +'%a %b %d %Y') tailat maintainers <tailat@example.org> - $new-1\n- New upstream release.\n" \
	packaging/tailat.spec
check rpm
check rpm_changelog
# Every edit is made and checked: a signal from here on is ignored, and
# the run reports the bump it made.
trap '' HUP INT QUIT TERM
done=yes
echo "bump-version.sh: $old to $new in $files; $notes"
