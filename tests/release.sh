#!/bin/sh
# SPDX-License-Identifier: ISC
# Usage: release.sh SOURCE_DIR
# packaging/release.sh, run in a scratch repository of its own, writes
# into the DIR it is given and nowhere else, a name that ends in a newline
# included, and leaves DIR as it was when a step fails: git archive, made
# to fail by a git first on PATH, and the musl build, made to fail by the
# scratch repository's CMakeLists.txt (where musl's notice is installed).
# Exits 77, skipped, where git, gzip or tar is missing.
set -eu
src=$1

fail() { printf 'release: %s\n' "$*" >&2; exit 1; }
for tool in git gzip tar sha256sum; do
	command -v "$tool" >/dev/null || { echo "release: skipped: no $tool"; exit 77; }
done

work=$(mktemp -d "${TMPDIR:-/tmp}/tailat-release.XXXXXX")
trap 'rm -rf "$work"' EXIT
nl='
'
# The parent of the repository is named with a newline at its end, beside
# a namesake without it, as with release.sh .. from such a clone.
parent="$work/p$nl"
repo=$parent/repo
mkdir -p "$repo/packaging" "$work/p"
cp "$src/packaging/release.sh" "$src/packaging/version.sh" "$repo/packaging/"
printf 'project(tailat\n\tVERSION 9.8.7\n\tLANGUAGES CXX)\nmessage(FATAL_ERROR "no build here")\n' >"$repo/CMakeLists.txt"
(
	cd "$repo"
	git init -q
	git add .
	GIT_AUTHOR_DATE=@1700000000 GIT_COMMITTER_DATE=@1700000000 \
		git -c user.name=t -c user.email=t@example.org commit -q -m scratch
)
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

# unchanged DIR COPY: DIR holds just what COPY, taken before, holds.
unchanged() {
	diff -r "$2" "$1" >&2 || fail "$1 changed (< before, > after)"
}
# listing DIR: the names in DIR, one a line.
listing() { (cd "$1" && ls -A); }

# The source tarballs alone, into .. and so into the name with the newline.
(cd "$repo" && packaging/release.sh --source ..) >"$work/out" 2>&1 ||
	{ cat "$work/out" >&2; fail "release.sh --source .. failed"; }
[ "$(listing "$parent")" = "repo${nl}tailat-9.8.7.tar.gz${nl}tailat_9.8.7.orig.tar.gz" ] ||
	fail "release.sh --source .. wrote other files: $(listing "$parent")"
[ -z "$(listing "$work/p")" ] || fail "release.sh --source .. wrote into the namesake without the newline"
cmp "$parent/tailat-9.8.7.tar.gz" "$parent/tailat_9.8.7.orig.tar.gz" ||
	fail "the orig tarball is not the source tarball"
tar -tzf "$parent/tailat-9.8.7.tar.gz" >"$work/list"
printf '%s\n' tailat-9.8.7/ tailat-9.8.7/CMakeLists.txt tailat-9.8.7/packaging/ \
	tailat-9.8.7/packaging/release.sh tailat-9.8.7/packaging/version.sh | diff -u - "$work/list" ||
	fail "the source tarball holds other files (- expected, + got)"

# A failing git archive, over older files in DIR: none of them changes,
# and the message names git's failure.
dir=$work/out-dir
mkdir "$dir"
for f in tailat-9.8.7.tar.gz tailat_9.8.7.orig.tar.gz SHA256SUMS; do
	echo "older $f" >"$dir/$f"
done
cp -R "$dir" "$work/before"
for mode in --source ""; do
	status=0
	(cd "$repo" && PATH=$work/bin:$PATH packaging/release.sh ${mode:+"$mode"} "$dir") >"$work/out" 2>&1 || status=$?
	[ "$status" -ne 0 ] || fail "release.sh $mode exits 0 with git archive failing"
	grep -q '^release.sh: ' "$work/out" || { cat "$work/out" >&2; fail "release.sh $mode: no message"; }
	case $(cat "$work/out") in
	*"fatal: archive broken here"*"release.sh: git archive failed"*) ;;
	*"release.sh: no /usr/share/doc/musl/copyright"* | *"release.sh: the static build is for x86-64"*)
		[ "$mode" = "" ] || fail "release.sh --source asked for musl"
		;;
	*) cat "$work/out" >&2; fail "release.sh $mode: not git archive's failure" ;;
	esac
	unchanged "$dir" "$work/before"
done

# The musl build failing, after the source tarball was made: DIR is
# still as it was. This needs musl's notice, as the full run does.
if [ -f /usr/share/doc/musl/copyright ] && [ "$(uname -m)" = x86_64 ]; then
	status=0
	(cd "$repo" && packaging/release.sh "$dir") >"$work/out" 2>&1 || status=$?
	case $status:$(cat "$work/out") in
	0:*) fail "release.sh exits 0 with the musl build failing" ;;
	*"release.sh: the musl build failed") ;;
	*) cat "$work/out" >&2; fail "release.sh: not the musl build's failure" ;;
	esac
	unchanged "$dir" "$work/before"
else
	echo "release: the failing musl build not tried: no musl notice or not x86-64"
fi

# A DIR that is not there is made, and is gone again after a failure.
status=0
(cd "$repo" && PATH=$work/bin:$PATH packaging/release.sh --source "$work/new/") >"$work/out" 2>&1 || status=$?
[ "$status" -ne 0 ] || fail "release.sh --source exits 0 with git archive failing"
[ ! -e "$work/new" ] || fail "a failed run left $work/new"
(cd "$repo" && packaging/release.sh --source "$work/new/") >"$work/out" 2>&1 ||
	{ cat "$work/out" >&2; fail "release.sh --source into a new DIR failed"; }
[ "$(listing "$work/new")" = "tailat-9.8.7.tar.gz${nl}tailat_9.8.7.orig.tar.gz" ] ||
	fail "release.sh --source into a new DIR wrote other files: $(listing "$work/new")"
cmp "$work/new/tailat-9.8.7.tar.gz" "$parent/tailat-9.8.7.tar.gz" ||
	fail "the same commit gave other bytes"
echo "release: passed"
