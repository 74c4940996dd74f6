#!/usr/bin/env bash
# SPDX-License-Identifier: ISC
# Usage: .ci/bashes.sh
# The builtin against the bash of each Debian suite CI knows: Debian's
# bash and bash-builtins of each are downloaded with apt-get into an apt
# state of this script's own, from the archive this machine's apt uses,
# and unpacked in build-ci-bashes/SUITE/root. The builtin is built there
# against that suite's headers, and its tests run with that suite's bash
# first in PATH, nothing skipped. Then each bash is given every other
# suite's builtin: one built for another major.minor version is refused
# in the builtin's words, and one rebuilt at the same path then loads in
# the same shell. The installed bash is bookworm's. Each build links
# with a packager's -z defs.
set -euo pipefail
cd "$(dirname "$0")/.."

# The suites tested, each with the bash major.minor it is known to serve:
# a suite the archive no longer serves, or whose bash has moved on,
# fails here until this list is changed.
suites=(bullseye:5.1 bookworm:5.2 trixie:5.2 sid:5.3)
supported='5.0 5.1 5.2 5.3'

# shellcheck disable=SC2034 # the prefix of common.sh's messages
prog=bashes
# shellcheck source=packaging/common.sh
. packaging/common.sh
work=$PWD/build-ci-bashes
rm -rf "$work"
mkdir -p "$work"

# shellcheck source=.ci/archive.sh
. .ci/archive.sh

multiarch=$(dpkg-architecture -qDEB_HOST_MULTIARCH)
interpreter=$(basename "$(patchelf --print-interpreter /bin/bash)")
export CMAKE_BUILD_PARALLEL_LEVEL=${CMAKE_BUILD_PARALLEL_LEVEL:-$(nproc)}
export CTEST_PARALLEL_LEVEL=${CTEST_PARALLEL_LEVEL:-$(nproc)}

tested=()
for entry in "${suites[@]}"; do
	suite=${entry%%:*} serves=${entry#*:}
	printf '\n--- bash of %s\n' "$suite"
	root=$work/$suite/root
	build=$work/$suite/build
	mkdir -p "$work/$suite"
	if [ "$suite" = bookworm ]; then
		# The machine's own, installed: bash and bash-builtins.
		bin=/bin
		configure=()
	else
		fetch "$work" "$suite" bash bash-builtins
		# A directory of bash alone, for PATH: the suite's other
		# programs may not run here.
		bin=$work/$suite/bin
		mkdir -p "$bin"
		for dir in "$root/bin" "$root/usr/bin"; do
			[ ! -e "$dir/bash" ] || ln -s "$dir/bash" "$bin/bash"
		done
		# A newer suite's bash needs its C library, which it is given
		# by its interpreter and run path. valgrind needs the symbols
		# of that interpreter, in the suite's libc6-dbg, where it looks
		# first for a debug link's file: beside the object.
		if ! "$bin/bash" -c : 2>/dev/null; then
			fetch "$work" "$suite" libc6 libc6-dbg
			lib=$root/usr/lib/$multiarch
			[ -e "$lib/$interpreter" ] || lib=$root/lib/$multiarch
			patchelf --set-interpreter "$lib/$interpreter" --set-rpath "$lib" "$(readlink -f "$bin/bash")"
			for object in "$lib/$interpreter" "$lib/libc.so.6"; do
				object=$(readlink -f "$object")
				id=$(readelf -n "$object" | sed -n 's/^ *Build ID: //p')
				link=$(readelf -p .gnu_debuglink "$object" | sed -n 's/^ *\[ *0\] *//p')
				debug=$root/usr/lib/debug/.build-id/${id:0:2}/${id:2}.debug
				if [ -z "$id" ] || [ -z "$link" ] || [ ! -e "$debug" ]; then
					fail "$suite: no debug symbols for $object in libc6-dbg"
				fi
				ln -s "$debug" "${object%/*}/$link"
			done
		fi
		# Its bash.pc says prefix=/usr, which would find the installed
		# headers: it is pointed at its own tree.
		pc=$(find "$root" -name bash.pc)
		[ -n "$pc" ] || fail "$suite: bash-builtins has no bash.pc"
		sed -i "s|^prefix=.*|prefix=$root/usr|" "$pc"
		configure=(-DCMAKE_PREFIX_PATH="$root/usr")
	fi
	# shellcheck disable=SC2016 # for that bash to expand
	version=$("$bin/bash" -c 'echo "${BASH_VERSINFO[0]}.${BASH_VERSINFO[1]}.${BASH_VERSINFO[2]}"') ||
		fail "$suite: its bash does not run here"
	minor=${version%.*}
	case " $supported " in
	*" $minor "*) ;;
	*) fail "$suite: bash $version is not one of $supported, which the builtin supports" ;;
	esac
	[ "$minor" = "$serves" ] || fail "$suite: bash $version, where this script expects $serves"
	echo "bashes: $suite, bash $version"

	# Linked as a packager may link, with -z defs: the builtin's
	# references to bash are weak, and pass.
	LDFLAGS=-Wl,-z,defs cmake --preset dev -B "$build" -DTAILAT_BASH_BUILTIN=ON "${configure[@]}" >"$build.log" ||
		fail "$suite: configure failed: $(cat "$build.log")"
	grep -Fx -- "-- bash builtin: building bash/tailat for bash $minor" "$build.log" ||
		fail "$suite: configure did not build for bash $minor: $(grep 'bash builtin' "$build.log")"
	cmake --build "$build" --target tailat tailat_builtin tailat_test zero_writev >/dev/null ||
		fail "$suite: the build failed"
	# The builtin's own tests, with valgrind's rows, under this bash.
	(PATH=$bin:$PATH ctest --test-dir "$build" -R '^builtin' -V) >"$build/ctest.log" 2>&1 ||
		{ cat "$build/ctest.log"; fail "$suite: the builtin's tests failed under bash $version"; }
	if grep -E '(^[0-9]+: builtin: skipped|\*\*\*Skipped|Not Run)' "$build/ctest.log"; then
		fail "$suite: the builtin's tests skipped rows under bash $version"
	fi
	grep -E '^[0-9]+: builtin: VmData|tests passed' "$build/ctest.log"
	tested+=("$suite:$minor:$bin/bash")
done

printf '\n--- the builtin of each suite loaded into the bash of each\n'
for into in "${tested[@]}"; do
	IFS=: read -r suite minor bash <<<"$into"
	for from in "${tested[@]}"; do
		IFS=: read -r other built _ <<<"$from"
		loadable=$work/$other/build/bash/tailat
		script="enable -f '$loadable' tailat && tailat hello 2"
		if [ "$built" = "$minor" ]; then
			out=$("$bash" -c "$script" 2>&1) || :
			[ "$out" = ello ] || fail "$other's builtin, built for bash $built, in $suite's bash: $out"
			echo "bashes: $other's builtin in $suite's bash: $out"
			continue
		fi
		# Refused, then built again for this bash at the same path, and
		# loaded in the same shell.
		copy=$work/$suite/rebuilt/tailat
		mkdir -p "${copy%/*}"
		cp "$loadable" "$copy"
		script="enable -f '$copy' tailat; echo \"s=\$?\"; cp '$work/$suite/build/bash/tailat' '$copy' &&
			enable -f '$copy' tailat && tailat hello 2"
		out=$("$bash" -c "$script" 2>&1) || :
		want="tailat: built for bash $built, not bash $minor: rebuild it against this bash"
		case $out in
		*": $want"$'\n'*$'\ns=1\nello') ;;
		*) fail "$other's builtin, built for bash $built, in $suite's bash $minor: '$out'" ;;
		esac
		echo "bashes: $other's builtin in $suite's bash: '$want', then its own at that path: ello"
	done
done

printf '\n--- a bash.pc that points at another version'"'"'s headers\n'
# bullseye's bash.pc as Debian ships it: its prefix is /usr, where the
# installed headers are bookworm's. The builtin is built for the headers.
mkdir -p "$work/foreign"
dpkg -x "$work/bullseye/debs/bash-builtins_"*.deb "$work/foreign/root"
pc=$(find "$work/foreign/root" -name bash.pc)
grep -x 'Version: 5.1-release' "$pc" || fail "bullseye's bash.pc: $(cat "$pc")"
out=$(PKG_CONFIG_PATH=${pc%/*} cmake -S . -B "$work/foreign/build" -DTAILAT_BASH_BUILTIN=ON)
grep -Fx -- "-- bash builtin: building bash/tailat for bash 5.2" <<<"$out" ||
	fail "bullseye's bash.pc over bookworm's headers: $out"
cmake --build "$work/foreign/build" >/dev/null
IFS=: read -r _ _ bullseye <<<"${tested[0]}"
if out=$("$bullseye" -c "enable -f '$work/foreign/build/bash/tailat' tailat" 2>&1); then
	fail "a builtin built over bookworm's headers loaded into bash 5.1"
fi
grep -F "tailat: built for bash 5.2, not bash 5.1: rebuild it against this bash" <<<"$out" ||
	fail "a builtin built over bookworm's headers, in bash 5.1: $out"
echo "bashes: all passed"
