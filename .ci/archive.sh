# shellcheck shell=bash
# SPDX-License-Identifier: ISC
# Packages of Debian's other suites, for the steps that test against
# their shells: sourced by .ci/bashes.sh and .ci/zshs.sh, after
# packaging/common.sh. The archive is the one this machine's apt gets
# bookworm from, as its sources say (a one-line list or deb822 alike).
# Nothing of the machine's apt state is written: lists, cache and status
# are the caller's own.

# shellcheck disable=SC2016 # apt-get's format
archive=$(apt-get indextargets --format '$(REPO_URI)' 'Release: bookworm' 'Identifier: Packages')
archive=${archive%%$'\n'*}
[ -n "$archive" ] || fail "this machine's apt has no source for bookworm"

# fetch DIR SUITE PACKAGE...: the .debs of the PACKAGEs in SUITE, in
# DIR/SUITE/debs, unpacked into DIR/SUITE/root, with DIR/SUITE/apt as
# apt's state for SUITE, its lists updated once.
fetch() {
	local dir=$1 suite=$2 apt=$1/$2/apt opts package
	shift 2
	mkdir -p "$apt/lists/partial" "$apt/archives/partial" "$dir/$suite/debs" "$dir/$suite/root"
	printf 'deb %s %s main\n' "$archive" "$suite" >"$apt/sources.list"
	: >"$apt/status"
	opts=(-q -o Dir::Etc::sourcelist="$apt/sources.list" -o Dir::Etc::sourceparts=-
		-o Dir::State="$apt" -o Dir::State::lists="$apt/lists" -o Dir::State::status="$apt/status"
		-o Dir::Cache="$apt" -o Dir::Cache::archives="$apt/archives" -o APT::Sandbox::User=root)
	if [ ! -e "$apt/updated" ]; then
		if ! apt-get "${opts[@]}" update >"$apt/update.log" 2>&1 || grep -q '^[EW]:' "$apt/update.log"; then
			fail "$suite: $archive does not serve it: $(cat "$apt/update.log")"
		fi
		: >"$apt/updated"
	fi
	(cd "$dir/$suite/debs" && apt-get "${opts[@]}" download "$@" >/dev/null) ||
		fail "$suite: apt-get download $* failed"
	for package in "$@"; do
		dpkg -x "$dir/$suite/debs/${package}_"*.deb "$dir/$suite/root"
	done
}
