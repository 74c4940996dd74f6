#!/usr/bin/env bash
# SPDX-License-Identifier: ISC
# Usage: .ci/zshs.sh [DIR]
# The zsh module against the other zshs Debian's archive serves,
# bullseye's 5.8 and sid's 5.9.x, beside bookworm's, which the other steps
# of CI build against. For each, zsh and zsh-dev are fetched with
# apt-get download, into an apt state of this script's own under DIR
# (build-ci-zsh), from the archive this machine's apt is configured with,
# and unpacked there; the machine's own apt configuration and state are
# left alone. The module is built against the headers unpacked, and its
# tests run against the zsh unpacked, first in PATH: through the C library
# it needs, sid's if this machine's is too old for it. Then each module is
# loaded into each other zsh, which refuses it.
set -euo pipefail
cd "$(dirname "$0")/.."
dir=$(realpath -m "${1:-build-ci-zsh}")
fail() {
	printf 'zshs: %s\n' "$*" >&2
	exit 1
}

# The archive's address, as this machine's apt reads it: the first URI of
# a deb822 source, else of a one-line one, that serves bookworm itself.
uri=$(awk '/^URIs:/ { u = $2 } /^Suites:/ && / bookworm( |$)/ && u { print u; exit }
	/^$/ { u = "" }' /etc/apt/sources.list.d/*.sources 2>/dev/null || :)
[ -n "$uri" ] || uri=$(awk '$1 == "deb" && $0 ~ / bookworm / { for (i = 2; i <= NF; i++)
	if ($i ~ /^[a-z]+:/) { print $i; exit } }' /etc/apt/sources.list 2>/dev/null || :)
[ -n "$uri" ] || fail "no bookworm archive in this machine's apt sources"

# fetch SUITE PACKAGE...: the packages' .deb files of SUITE unpacked into
# DIR/SUITE/root.
fetch() {
	local suite=$1 state=$dir/$1/apt
	shift
	mkdir -p "$state/lists/partial" "$state/cache/archives/partial" "$dir/$suite/debs" "$dir/$suite/root"
	printf 'deb [signed-by=/usr/share/keyrings/debian-archive-keyring.gpg] %s %s main\n' "$uri" "$suite" \
		>"$state/sources.list"
	local options=(-q -o Dir::Etc::sourcelist="$state/sources.list" -o Dir::Etc::sourceparts=-
		-o Dir::State::Lists="$state/lists" -o Dir::Cache="$state/cache"
		-o Dir::State::status=/dev/null -o APT::Sandbox::User=root)
	if [ ! -e "$state/updated" ]; then
		apt-get "${options[@]}" update >/dev/null
		: >"$state/updated"
	fi
	(cd "$dir/$suite/debs" && apt-get "${options[@]}" download "$@" >/dev/null)
	for deb in "$dir/$suite/debs"/*.deb; do
		dpkg-deb -x "$deb" "$dir/$suite/root"
	done
}

built=()
for suite in bullseye sid; do
	printf '\n--- zsh of %s\n' "$suite"
	rm -rf "${dir:?}/$suite/debs" "${dir:?}/$suite/root" "${dir:?}/$suite/apt/updated"
	fetch "$suite" zsh zsh-dev
	root=$dir/$suite/root
	bin=$(find "$root" -name zsh -type f -perm -u+x -path '*/bin/*' -print -quit)
	[ -n "$bin" ] || fail "no zsh in $suite's zsh package"
	mkdir -p "$dir/$suite/path"
	# The zsh the tests find first: the binary itself where it runs here,
	# else the binary through the dynamic linker of the suite's libc6.
	if "$bin" -fc : 2>/dev/null; then
		ln -sf "$bin" "$dir/$suite/path/zsh"
	else
		fetch "$suite" libc6
		libs=$root/usr/lib/x86_64-linux-gnu
		[ -x "$libs/ld-linux-x86-64.so.2" ] || fail "no dynamic linker in $suite's libc6"
		printf '#!/bin/sh\nexec "%s" --library-path "%s" "%s" "$@"\n' "$libs/ld-linux-x86-64.so.2" \
			"$libs" "$bin" >"$dir/$suite/path/zsh"
		chmod +x "$dir/$suite/path/zsh"
	fi
	version=$(PATH=$dir/$suite/path:$PATH zsh -fc 'print -r -- $ZSH_VERSION')
	echo "zsh $version, from $bin"
	build=$dir/$suite/build
	cmake --preset dev -B "$build" -DCMAKE_PREFIX_PATH="$root/usr" -DTAILAT_ZSH_MODULE=ON \
		-DTAILAT_BASH_BUILTIN=OFF | grep -F 'zsh module:'
	cmake --build "$build" --target tailat tailat_zsh tailat_test zero_writev
	PATH=$dir/$suite/path:$PATH ctest --test-dir "$build" --output-on-failure --no-tests=error -R '^zsh'
	built+=("$suite:$version")
done

printf '\n--- each module refused by each other zsh\n'
# bookworm's zsh, and its module from the developer build of CI's first
# steps, or built here.
bookworm=$dir/bookworm
mkdir -p "$bookworm/path"
ln -sf "$(command -v zsh)" "$bookworm/path/zsh"
cmake -S . -B "$bookworm/build" -DTAILAT_ZSH_MODULE=ON -DTAILAT_BASH_BUILTIN=OFF >/dev/null
cmake --build "$bookworm/build" --target tailat_zsh >/dev/null
mkdir -p "$bookworm/build/zsh"
built+=("bookworm:$(zsh -fc 'print -r -- $ZSH_VERSION')")
for from in "${built[@]}"; do
	for into in "${built[@]}"; do
		[ "$from" != "$into" ] || continue
		module=$dir/${from%%:*}/build/zsh
		# shellcheck disable=SC2016 # zsh's to expand
		if out=$(PATH=$dir/${into%%:*}/path:$PATH zsh -fc 'module_path=("$1"); zmodload tailat' zsh "$module" 2>&1); then
			fail "the module for zsh ${from#*:} loaded into zsh ${into#*:}"
		fi
		case $out in
		*"tailat:"*"built for zsh ${from#*:}, not zsh ${into#*:}: rebuild it against this zsh"* | *"undefined symbol"*) ;;
		*) fail "the module for zsh ${from#*:}, loaded into zsh ${into#*:}: $out" ;;
		esac
		printf 'zsh %s refuses the module for zsh %s: %s\n' "${into#*:}" "${from#*:}" "$out"
	done
done
echo "zshs: passed against ${built[*]}"
