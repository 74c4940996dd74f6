#!/usr/bin/env bash
# SPDX-License-Identifier: ISC
# The release files and the packages, made by the distributions' own tools
# in temporary clones of HEAD and checked as they check them: release.sh;
# dpkg-buildpackage, lintian, blhc, and the .deb installed and purged;
# rpmbuild -ta and rpmlint; the packager's linker flags. Then each is made
# again, elsewhere, later, on tmpfs and under umask 077, and compared byte
# for byte; diffoscope shows why two differ. Needs root, debian/control's
# Build-Depends and the packaging tools that .ci/run installs.
set -euo pipefail
cd "$(dirname "$0")/.."

step() { printf '\n=== %s\n' "$*"; }
fail() { printf 'packages: %s\n' "$*" >&2; exit 1; }
# quiet LOG COMMAND...: the command's output goes to LOG, shown if it fails.
quiet() {
	local log=$1
	shift
	"$@" >"$log" 2>&1 || { tail -n 100 "$log" >&2; fail "failed: $*"; }
}
# same WHAT DIR FILE...: each FILE is byte for byte DIR's file of its name.
same() {
	local a b
	for a in "${@:3}"; do
		b=$2/${a##*/}
		cmp -s "$a" "$b" || { diffoscope "$a" "$b" >&2 || true; fail "$1: $a and $b differ"; }
		echo "$1: ${a##*/} identical"
	done
}
says() { cmp - <(printf '%s\n' "$1"); } # says TEXT: standard input is TEXT and a newline

version=$(sed -n 's/^[[:space:]]*VERSION \([0-9.]*\)$/\1/p' CMakeLists.txt)
arch=$(dpkg --print-architecture)
disk=$(mktemp -d /var/tmp/tailat-packages.XXXXXX)
shm=$(mktemp -d /dev/shm/tailat-packages.XXXXXX)
trap 'umount -q "$disk/rpm" 2>/dev/null || :; rm -rf "$disk" "$shm"' EXIT
if [ "$(stat -f -c %T "$shm")" != tmpfs ] || [ "$(stat -f -c %T "$disk")" = tmpfs ]; then
	fail "$disk must be on disk and $shm on tmpfs"
fi
git clone -q . "$disk/a"

step "release.sh"
"$disk/a/packaging/release.sh" "$disk/release"
src=$disk/release/tailat-$version.tar.gz
bin=$disk/release/tailat-$version-x86_64-linux-musl.tar.gz
(cd "$disk/release" && sha256sum -c SHA256SUMS)
cmp <(tar -tzf "$src" | grep -v '/$' | LC_ALL=C sort) \
	<(git -C "$disk/a" ls-files | sed "s|^|tailat-$version/|" | LC_ALL=C sort) ||
	fail "the source tarball does not hold exactly the tracked files"
top=tailat-$version-x86_64-linux-musl
when=$(date -u -d "@$(git -C "$disk/a" log -1 --format=%ct)" '+%F %T')
tar --numeric-owner --utc --full-time -tvzf "$bin" | awk '{ print $1, $2, $4, $5, $6 }' |
	diff -u <(sed "s|^\([-drwx]*\) *|\1 0/0 $when $top/|" <<'EOF'
drwxr-xr-x
drwxr-xr-x bin/
-rwxr-xr-x bin/tailat
drwxr-xr-x share/
drwxr-xr-x share/doc/
drwxr-xr-x share/doc/tailat/
-rw-r--r-- share/doc/tailat/LICENSE
-rw-r--r-- share/doc/tailat/README.md
drwxr-xr-x share/man/
drwxr-xr-x share/man/man1/
-rw-r--r-- share/man/man1/tailat.1
EOF
) - || fail "the binary tarball is not as above (- expected, + got)"
tar -xzf "$bin" -C "$disk"
exe=$disk/$top/bin/tailat
readelf -h "$exe" | grep -q 'Machine: *Advanced Micro Devices X86-64' || fail "$exe is not x86-64"
! readelf -lW "$exe" | grep -q INTERP || fail "$exe is not static"
! readelf -SW "$exe" | grep -q '\.symtab' || fail "$exe is not stripped"
"$exe" hello 2 | says ello

step "dpkg-buildpackage in a clone, lintian, blhc"
(cd "$disk/a" && quiet "$disk/deb.log" dpkg-buildpackage -us -uc -b)
grep -q '100% tests passed' "$disk/deb.log" || fail "dh_auto_test ran no tests"
debs=("$disk"/tailat*_"$version"-*_"$arch".deb)
deb=$(echo "$disk"/tailat_"$version"-*_"$arch".deb)
changes=${deb%.deb}.changes
lintian --fail-on error,warning "$changes"
blhc --all "$disk/deb.log"
echo "lintian and blhc: clean"
dpkg-deb -I "$deb"
dpkg-deb -c "$deb" | awk '$1 !~ /^d/ { print $6 }' | cmp - <(printf './usr/%s\n' bin/tailat \
	share/doc/tailat/README.md.gz share/doc/tailat/changelog.Debian.gz share/doc/tailat/changelog.gz \
	share/doc/tailat/copyright share/lintian/overrides/tailat share/man/man1/tailat.1.gz)
dpkg-deb -f "$deb" Depends | grep -q '^libc6 ' || fail "$deb does not depend on libc6"
bashdeb=$(echo "$disk"/tailat-bash_"$version"-*_"$arch".deb)
dpkg-deb -I "$bashdeb"
dpkg-deb -c "$bashdeb" | awk '$1 !~ /^d/ { print $6 }' | cmp - <(printf './usr/%s\n' lib/bash/tailat \
	share/doc/tailat-bash/README.md.gz share/doc/tailat-bash/changelog.Debian.gz \
	share/doc/tailat-bash/changelog.gz share/doc/tailat-bash/copyright \
	share/lintian/overrides/tailat-bash)
# The bash it was built against, to the next major.minor release.
bash_mm=$(bash -c 'echo "${BASH_VERSINFO[0]}.${BASH_VERSINFO[1]}"')
dpkg-deb -f "$bashdeb" Depends | grep -qF "bash (>= $bash_mm), bash (<< ${bash_mm%.*}.$((${bash_mm#*.} + 1))~)" ||
	fail "$bashdeb does not depend on bash $bash_mm.x"
dpkg -i "$deb" "$bashdeb"
tailat hello 2 | says ello
man -w tailat
bash -c 'enable -f /usr/lib/bash/tailat tailat && type -t tailat && tailat hello 2' | says "builtin
ello"
dpkg --purge tailat tailat-bash

step "rpmbuild -ta on the source tarball, rpmlint"
# What Fedora's build system sets for every package: times from the
# changelog and no build host name, and debuginfo and debugsource packages.
# Debian's brp-compress fails under dash.
cat >"$disk/fedora.macros" <<'EOF'
%source_date_epoch_from_changelog 1
%use_source_date_epoch_as_buildtime 1
%clamp_mtime_to_source_date_epoch 1
%_buildhost reproducible
%__brp_compress bash /usr/lib/rpm/brp-compress %{_prefix}
%_enable_debug_packages 1
%_debugsource_packages 1
%install %{?_enable_debug_packages:%{?buildsubdir:%{debug_package}}}\
%%install\
%{nil}
EOF
rpm_build() { # rpm_build LOG [OPTION...]: the RPMs of the source tarball, in $disk/rpm
	quiet "$1" rpmbuild -ta "$src" --nodeps --define "_topdir $disk/rpm" --load "$disk/fedora.macros" "${@:2}"
}
mkdir "$disk/rpm"
rpm_build "$disk/rpm.log"
grep -q '100% tests passed' "$disk/rpm.log" || fail "%check ran no tests"
mv "$disk/rpm/RPMS/$(uname -m)" "$disk/rpms"
rpm -qpil "$disk/rpms/tailat-$version"-*."$(uname -m).rpm"
rpm -qpil --requires "$disk/rpms/tailat-bash-$version"-*."$(uname -m).rpm"
# The package and its source; rpm itself makes the debuginfo packages.
rpmlint -c "$disk/a/packaging/rpmlint.toml" "$disk/rpms/tailat-$version"-*.rpm \
	"$disk/rpms/tailat-bash-$version"-*.rpm "$disk"/rpm/SRPMS/*.rpm |
	tee "$disk/rpmlint.log" || :
grep -q ' 0 errors, 0 warnings' "$disk/rpmlint.log" || fail "rpmlint: errors or warnings"

step "the packager's linker flags win"
# row CXXFLAGS LDFLAGS WANT: a plain build with these flags links as WANT says.
row() {
	local b=$disk/flags-$((n += 1)) got
	CXXFLAGS=$1 LDFLAGS=$2 quiet "$b.log" cmake -S "$disk/a" -B "$b"
	quiet "$b.log" cmake --build "$b"
	got="$(readelf -d "$b/tailat" | grep -q BIND_NOW && echo now || echo lazy)"
	got+=" $(readelf -lW "$b/tailat" | grep -q GNU_RELRO && echo relro || echo norelro)"
	got+=" $(readelf -h "$b/tailat" | grep -q 'Type: *DYN' && echo pie || echo no-pie)"
	printf '%-10s %-16s %s\n' "$1" "$2" "$got"
	[ "$got" = "$3" ] || fail "expected $3"
}
n=0
printf '%-10s %-16s %s\n' CXXFLAGS LDFLAGS got
row '' '' 'now relro pie'
row '' -Wl,-z,lazy 'lazy relro pie'
row '' -Wl,-znorelro 'now norelro pie'
row -fno-pie -no-pie 'now relro no-pie'

step "again, elsewhere, later, on tmpfs, under umask 077"
(
	umask 077
	git clone -q . "$shm/b"
	"$shm/b/packaging/release.sh" "$shm/release"
	cd "$shm/b" && quiet "$shm/deb.log" dpkg-buildpackage -us -uc -b -Pnocheck
)
same "release.sh" "$shm/release" "$disk"/release/*
same "dpkg-buildpackage -Pnocheck" "$shm" "${debs[@]}"
! grep 'Test *#' "$shm/deb.log" || fail "-Pnocheck ran the tests"
mkdir "$disk/t"
tar -xzf "$src" -C "$disk/t"
(cd "$disk/t/tailat-$version" && DEB_BUILD_OPTIONS=nocheck quiet "$disk/t.log" dpkg-buildpackage -us -uc -b)
same "from the source tarball, DEB_BUILD_OPTIONS=nocheck" "$disk/t" "${debs[@]}"
! grep 'Test *#' "$disk/t.log" || fail "DEB_BUILD_OPTIONS=nocheck ran the tests"
rm -rf "$disk/rpm"/*
mount -t tmpfs tmpfs "$disk/rpm"
rpm_build "$disk/rpm-tmpfs.log" --nocheck
same "rpmbuild --nocheck on tmpfs" "$disk/rpm/RPMS/$(uname -m)" "$disk"/rpms/*.rpm

step "packages: all passed in ${SECONDS}s"
