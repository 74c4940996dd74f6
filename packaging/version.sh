#!/bin/sh
# SPDX-License-Identifier: ISC
# Usage: packaging/version.sh
# Prints the version that project() gives in CMakeLists.txt as committed
# at HEAD: the one the release files are named by, for release.sh and CI.
set -eu
cd "$(dirname "$0")/.."
# shellcheck source=packaging/common.sh
. packaging/common.sh
cmakelists=$(git show HEAD:CMakeLists.txt) || fail "git show HEAD:CMakeLists.txt failed"
version=$(sed -n 's/^[[:space:]]*VERSION \([0-9.]*\)$/\1/p' <<EOF
$cmakelists
EOF
)
[ -n "$version" ] || fail "no VERSION in CMakeLists.txt"
printf '%s\n' "$version"
