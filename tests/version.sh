#!/bin/sh
# SPDX-License-Identifier: ISC
# Usage: version.sh COPY SOURCE_DIR VERSION
# The version is set once, in CMakeLists.txt; each line of the tree that
# repeats it must say the same. COPY is one of
#   manual         the .Os line of tailat.1: .Os tailat V
#   news           the top entry of NEWS.md: ## V (YYYY-MM-DD), or the
#                  one below an `## Unreleased` heading on top, which
#                  gathers the notes until packaging/bump-version.sh makes
#                  it the next release's
#   debian         the top entry of debian/changelog
#   rpm            the Version: line of the RPM build file, in packaging/
#                  or at the top
#   rpm_changelog  the top entry of its %changelog:
#                  * DATE NAME <MAIL> - V-R
# A distribution may build a release under a version of its own, so the
# last three are compared by their upstream part alone: without an epoch
# (1:), a revision or release (-1, -0.1) or a snapshot or repack suffix
# (+git20261218, +dfsg, ~rc1, ^20261218). Exits 77, skipped, where the file
# is not in this tree or the program that reads it is not installed.
# The manual's .Dd is not checked: it is the date of the last change to
# the manual's text, as mdoc(7) has it, not a release's version or date.
set -eu
copy=$1 src=$2 version=$3

fail() { printf 'version: %s: %s\n' "$copy" "$*" >&2; exit 1; }
skip() { printf 'version: %s: skipped: %s\n' "$copy" "$*"; exit 77; }

# upstream VERSION: its upstream part, as above.
upstream() {
	v=${1#[0-9]*:}
	v=${v%-*}
	printf '%s\n' "${v%%[+~^]*}"
}

case $copy in
manual) file=tailat.1 ;;
news) file=NEWS.md ;;
debian) file=debian/changelog ;;
rpm | rpm_changelog)
	file=packaging/tailat.spec
	[ -f "$src/$file" ] || file=tailat.spec
	[ -f "$src/$file" ] || skip "no RPM build file in this tree"
	;;
*) fail "no such copy" ;;
esac
[ -f "$src/$file" ] || skip "no $file in this tree"

want=$version
case $copy in
manual)
	said=$(sed -n 's/^\.Os //p' "$src/$file")
	want="tailat $version"
	;;
news)
	top=$(sed -n '/^## /{p;q;}' "$src/$file")
	if [ "$top" = "## Unreleased" ]; then
		top=$(sed -n '/^## Unreleased$/,${/^## Unreleased$/d;/^## /{p;q;};}' "$src/$file")
	fi
	if ! grep -Eq '^## [^ ]+ \([0-9]{4}-[0-9]{2}-[0-9]{2}\)$' <<EOF; then
$top
EOF
		fail "$file's top release entry is '$top', not '## $version (YYYY-MM-DD)'"
	fi
	said=$(printf '%s\n' "$top" | sed 's/^## \([^ ]*\).*/\1/')
	;;
debian)
	command -v dpkg-parsechangelog >/dev/null || skip "dpkg-parsechangelog is not installed"
	said=$(dpkg-parsechangelog -l "$src/$file" -S Version)
	;;
rpm) said=$(sed -n '/^Version:/{s/^Version:[[:space:]]*\([^[:space:]]*\).*/\1/p;q;}' "$src/$file") ;;
rpm_changelog)
	# The first line after %changelog that starts an entry; its version
	# and release come last, after " - ".
	top=$(sed -n '/^%changelog/,${/^\*/{p;q;};}' "$src/$file")
	case $top in
	"* "*" - "*) said=${top##* - } ;;
	*) fail "$file's %changelog has no top entry '* DATE NAME <MAIL> - $version-R': '$top'" ;;
	esac
	;;
esac
got=$said
case $copy in
debian | rpm | rpm_changelog) got=$(upstream "$said") ;;
esac

if [ "$got" != "$said" ]; then
	said="$said', upstream '$got"
fi
[ "$got" = "$want" ] || fail "$file says '$said'; CMakeLists.txt makes it '$want'"
echo "version: $copy: $file says '$said', as CMakeLists.txt does"
