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
# loaded into each other zsh, which refuses it. Each build links with a
# packager's -z defs.
set -euo pipefail
cd "$(dirname "$0")/.."

# shellcheck disable=SC2034 # the prefix of common.sh's messages
prog=zshs
# shellcheck source=packaging/common.sh
. packaging/common.sh
dir=$(realpath -m "${1:-build-ci-zsh}")

# shellcheck source=.ci/archive.sh
. .ci/archive.sh

built=()
for suite in bullseye sid; do
	printf '\n--- zsh of %s\n' "$suite"
	rm -rf "${dir:?}/$suite/debs" "${dir:?}/$suite/root" "${dir:?}/$suite/apt/updated"
	fetch "$dir" "$suite" zsh zsh-dev
	root=$dir/$suite/root
	bin=$(find "$root" -name zsh -type f -perm -u+x -path '*/bin/*' -print -quit)
	[ -n "$bin" ] || fail "no zsh in $suite's zsh package"
	mkdir -p "$dir/$suite/path"
	# The zsh the tests find first: the binary itself where it runs here,
	# else the binary through the dynamic linker of the suite's libc6.
	if "$bin" -fc : 2>/dev/null; then
		ln -sf "$bin" "$dir/$suite/path/zsh"
	else
		fetch "$dir" "$suite" libc6
		libs=$root/usr/lib/x86_64-linux-gnu
		[ -x "$libs/ld-linux-x86-64.so.2" ] || fail "no dynamic linker in $suite's libc6"
		printf '#!/bin/sh\nexec "%s" --library-path "%s" "%s" "$@"\n' "$libs/ld-linux-x86-64.so.2" \
			"$libs" "$bin" >"$dir/$suite/path/zsh"
		chmod +x "$dir/$suite/path/zsh"
	fi
	version=$(PATH=$dir/$suite/path:$PATH zsh -fc 'print -r -- $ZSH_VERSION')
	echo "zsh $version, from $bin"
	build=$dir/$suite/build
	LDFLAGS=-Wl,-z,defs cmake --preset dev -B "$build" -DCMAKE_PREFIX_PATH="$root/usr" -DTAILAT_ZSH_MODULE=ON \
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
LDFLAGS=-Wl,-z,defs cmake -S . -B "$bookworm/build" -DTAILAT_ZSH_MODULE=ON -DTAILAT_BASH_BUILTIN=OFF >/dev/null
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
