#!/usr/bin/env bash
# SPDX-License-Identifier: ISC
# The release pieces, made and checked the way a user or a distribution
# meets them: the source tarball, built with the README's command; the
# Debian package under lintian and the RPM under rpmlint; hardening-check
# on the executable as built and as packaged; modes under a strict umask;
# and two builds, from two copies in two places at two times, compared
# byte for byte. Needs cmake, g++, gzip, binutils, cpio, dpkg-dev, lintian,
# rpm, rpmlint and devscripts (hardening-check). Builds in build-pkg*/.
set -euo pipefail
cd "$(dirname "$0")/.."
top=$PWD

step() { printf '\n=== %s\n' "$*"; }
fail() {
	printf 'packages: %s\n' "$*" >&2
	exit 1
}
# same WHAT GOT WANT: the two texts are equal, or the difference is shown.
same() {
	[ "$2" = "$3" ] && return 0
	diff -u <(printf '%s\n' "$3") <(printf '%s\n' "$2") >&2 || true
	fail "$1 differs from what is expected (- expected, + got)"
}

# The packages' times come from here. dpkg and rpm take it from the
# environment; a checkout takes the time of its last commit.
if [ -z "${SOURCE_DATE_EPOCH:-}" ]; then
	SOURCE_DATE_EPOCH=$(git -C "$top" log -1 --format=%ct 2>/dev/null) ||
		SOURCE_DATE_EPOCH=1797552000 # 2026-12-18, the day of 1.0.0
fi
export SOURCE_DATE_EPOCH
echo "SOURCE_DATE_EPOCH=$SOURCE_DATE_EPOCH"

rm -rf build-pkg build-pkg-a build-pkg-bb build-pkg-c

step "source tarball"
cmake -S . -B build-pkg
cmake --build build-pkg --target package_source
version=$(sed -n 's/^set(CPACK_PACKAGE_VERSION "\(.*\)")$/\1/p' build-pkg/CPackConfig.cmake)
contact=$(sed -n 's/^TAILAT_PACKAGE_CONTACT:STRING=//p' build-pkg/CMakeCache.txt)
if [ -z "$version" ] || [ -z "$contact" ]; then
	fail "no version or contact in build-pkg"
fi
tarball=build-pkg/tailat-$version.tar.gz
[ -f "$tarball" ] || fail "package_source did not make $tarball"
tar -tzf "$tarball" | sort >build-pkg/tarball.list
if grep -v "^tailat-$version/" build-pkg/tarball.list; then
	fail "the tarball has entries outside tailat-$version/"
fi
if grep -E "(^|/)\.git(/|$)|^tailat-$version/build[^/]*(/|$)|/_CPack_Packages/|\.(deb|rpm)$" \
	build-pkg/tarball.list; then
	fail "the tarball holds version control, build directories or packages"
fi
sources=(LICENSE NEWS.md README.md CMakeLists.txt tailat.cpp tailat.1 .ci/packages.sh
	cmake/packaging.cmake packaging/copyright.in
	packaging/cpack-project.cmake packaging/staging.cmake packaging/rpmlint.toml)
if git -C "$top" rev-parse --is-inside-work-tree >/dev/null 2>&1; then
	while IFS= read -r -d '' file; do
		[ -e "$file" ] && sources+=("$file")
	done < <(git -C "$top" ls-files -z)
fi
for file in "${sources[@]}"; do
	grep -qxF "tailat-$version/$file" build-pkg/tarball.list || fail "the tarball lacks $file"
done
echo "$tarball: $(wc -l <build-pkg/tarball.list) entries, every source present"

# Files, owners and modes, the same whatever the umask of the build.
deb_files="\
drwxr-xr-x root/root ./usr/
drwxr-xr-x root/root ./usr/bin/
-rwxr-xr-x root/root ./usr/bin/tailat
drwxr-xr-x root/root ./usr/share/
drwxr-xr-x root/root ./usr/share/doc/
drwxr-xr-x root/root ./usr/share/doc/tailat/
-rw-r--r-- root/root ./usr/share/doc/tailat/changelog.gz
-rw-r--r-- root/root ./usr/share/doc/tailat/copyright
drwxr-xr-x root/root ./usr/share/man/
drwxr-xr-x root/root ./usr/share/man/man1/
-rw-r--r-- root/root ./usr/share/man/man1/tailat.1.gz"
# Only our own: not /usr/share/man or man1, nor /usr/lib/.build-id links.
rpm_files="\
-rwxr-xr-x root/root /usr/bin/tailat
drwxr-xr-x root/root /usr/share/licenses/tailat
-rw-r--r-- root/root /usr/share/licenses/tailat/LICENSE
-rw-r--r-- root/root /usr/share/man/man1/tailat.1.gz"
deb_files() { dpkg-deb -c "$1" | awk '{ print $1, $2, $6 }'; }
rpm_files() { rpm -qp --qf '[%{FILEMODES:perms} %{FILEUSERNAME}/%{FILEGROUPNAME} %{FILENAMES}\n]' "$1"; }

# build_copy DIR UMASK: the tarball unpacked into DIR, its files dated now,
# built with the README's plain command, and both binary packages made
# there, all under UMASK.
build_copy() {
	mkdir -p "$1"
	(
		umask "$2"
		tar -xzmf "$tarball" -C "$1"
		cd "$1/tailat-$version"
		cmake -S . -B build && cmake --build build
		./build/tailat hello 2 | cmp - <(printf 'ello\n')
		cd build
		cpack -G DEB
		cpack -G RPM
	)
}

step "build from the tarball as the README says, and package"
build_copy build-pkg-a 022
src=build-pkg-a/tailat-$version
deb=$src/build/tailat_${version}_$(dpkg --print-architecture).deb
rpm=$src/build/tailat-$version-1.$(uname -m).rpm
[ -f "$deb" ] || fail "no $deb"
[ -f "$rpm" ] || fail "no $rpm"

step "again from another copy, elsewhere and later"
sleep 1
build_copy build-pkg-bb/second 022
other=build-pkg-bb/second/tailat-$version/build

step "reproducible: both builds give the same packages"
cmp "$deb" "$other/${deb##*/}" || {
	diff -u <(dpkg-deb -c "$deb") <(dpkg-deb -c "$other/${deb##*/}") >&2 || true
	fail "the two .deb differ"
}
cmp "$rpm" "$other/${rpm##*/}" || {
	diff -u <(rpm -qp --dump "$rpm") <(rpm -qp --dump "$other/${rpm##*/}") >&2 || true
	fail "the two .rpm differ"
}
echo "${deb##*/} and ${rpm##*/}: identical"

step "again under umask 077: the same files and modes"
build_copy build-pkg-c 077
strict=build-pkg-c/tailat-$version/build
dpkg-deb -c "$strict/${deb##*/}"
same "$strict/${deb##*/}" "$(deb_files "$strict/${deb##*/}")" "$deb_files"
same "$strict/${rpm##*/}" "$(rpm_files "$strict/${rpm##*/}")" "$rpm_files"
cmp "$rpm" "$strict/${rpm##*/}"
# dpkg-deb -b would write its ar headers with mode 0644; CPack copies the
# modes of its own temporary files, which follow the umask. dpkg reads no
# mode from there: what the package holds must be the same.
members=$(ar t "$deb")
same "ar members" "$(ar t "$strict/${deb##*/}")" "$members"
for member in $members; do
	cmp <(ar p "$deb" "$member") <(ar p "$strict/${deb##*/}" "$member") ||
		fail "$member differs between umask 022 and 077"
done
ar tv "$strict/${deb##*/}"
echo "${rpm##*/}: identical; ${deb##*/}: the same members, ${members//$'\n'/ }, ar headers aside"

step "Debian package: files, modes and fields"
dpkg-deb -c "$deb"
same "$deb" "$(deb_files "$deb")" "$deb_files"
same "Maintainer" "$(dpkg-deb -f "$deb" Maintainer)" "$contact"
same "Version" "$(dpkg-deb -f "$deb" Version)" "$version"
dpkg-deb -f "$deb" Depends | grep -q '^libc6' || fail "$deb does not depend on libc6"
debroot=build-pkg-a/deb
dpkg-deb -x "$deb" "$debroot"
"$debroot/usr/bin/tailat" hello 2 | cmp - <(printf 'ello\n')
gzip -dc "$debroot/usr/share/man/man1/tailat.1.gz" | cmp - "$src/tailat.1"

step "Debian package: changelog.gz from NEWS.md"
gzip -dc "$debroot/usr/share/doc/tailat/changelog.gz" >build-pkg-a/changelog
dpkg-parsechangelog -l build-pkg-a/changelog
same "changelog versions" \
	"$(dpkg-parsechangelog -l build-pkg-a/changelog --all --format rfc822 | sed -n 's/^Version: //p')" \
	"$(sed -n 's/^## \([^ ]*\) .*/\1/p' NEWS.md)"
same "changelog maintainer" "$(dpkg-parsechangelog -l build-pkg-a/changelog -S Maintainer)" "$contact"

step "Debian package: DEP-5 copyright from LICENSE"
copyright=$debroot/usr/share/doc/tailat/copyright
cat "$copyright"
same "Format" "$(sed -n 1p "$copyright")" \
	"Format: https://www.debian.org/doc/packaging-manuals/copyright-format/1.0/"
same "Copyright" "$(grep '^Copyright:' "$copyright")" \
	"$(sed -n 's/^Copyright (c) /Copyright: /p' LICENSE)"
same "License fields" "$(grep '^License:' "$copyright")" "License: ISC
License: ISC"
# The stand-alone License paragraph, unfolded, is LICENSE after its
# copyright line.
same "licence text" \
	"$(awk 'text { sub(/^ /, ""); if ($0 == ".") $0 = ""; print } /^License: ISC$/ && seen++ { text = 1 }' "$copyright")" \
	"$(sed '1,/^Copyright (c)/d' LICENSE | sed '/./,$!d')"

step "lintian"
lintian --fail-on error,warning "$deb"
echo "lintian: no error or warning"

step "RPM: name, tags, files and modes"
rpm -qpi "$rpm"
rpm -qpv -l "$rpm"
same "RPM name" "$(rpm -qp --qf '%{NAME}-%{VERSION}-%{RELEASE}.%{ARCH}.rpm' "$rpm")" "${rpm##*/}"
same "License" "$(rpm -qp --qf '%{LICENSE}' "$rpm")" ISC
same "Packager" "$(rpm -qp --qf '%{PACKAGER}' "$rpm")" "$contact"
synopsis=$(dpkg-deb -f "$deb" Description | sed -n 1p)
same "Summary" "$(rpm -qp --qf '%{SUMMARY}' "$rpm")" "${synopsis^}"
same "Description" "$(rpm -qp --qf '%{DESCRIPTION}' "$rpm")" \
	"$(dpkg-deb -f "$deb" Description | sed '1d; s/^ //; s/^\.$//')"
# Both builds ran on this host, so cmp cannot show that its name is left
# out of the package: this does.
same "BUILDTIME BUILDHOST" "$(rpm -qp --qf '%{BUILDTIME} %{BUILDHOST}' "$rpm")" \
	"$SOURCE_DATE_EPOCH reproducible"
same "$rpm" "$(rpm_files "$rpm")" "$rpm_files"
same "%license" "$(rpm -qp --licensefiles "$rpm")" /usr/share/licenses/tailat/LICENSE
rpm -qp --changelog "$rpm"
same "%changelog" "$(rpm -qp --qf '[%{CHANGELOGNAME}\n]' "$rpm")" \
	"$(awk -v contact="$contact" '/^## / { print contact " - " $2 "-1" }' NEWS.md)"
rpmroot=build-pkg-a/rpm
mkdir -p "$rpmroot"
rpm2cpio "$rpm" | (cd "$rpmroot" && cpio -idm --quiet)
"$rpmroot/usr/bin/tailat" hello 2 | cmp - <(printf 'ello\n')
gzip -dc "$rpmroot/usr/share/man/man1/tailat.1.gz" | cmp - "$src/tailat.1"
cmp "$rpmroot/usr/share/licenses/tailat/LICENSE" LICENSE

step "rpmlint"
rpmlint -c packaging/rpmlint.toml "$rpm" | tee build-pkg-a/rpmlint.out
grep -q ' 0 errors, 0 warnings, ' build-pkg-a/rpmlint.out || fail "rpmlint reports errors or warnings"

step "hardening-check: the README's build, and the stripped executables of both packages"
# PIE, FORTIFY, RELRO and immediate binding must be there. The stack
# protector shows only as calls to __stack_chk_fail, which
# -fstack-protector-strong adds to functions with a local array or a local
# whose address is taken; tailat has none (its one buffer is static), so
# there the flag must be on the compile line instead. Stack clash
# protection likewise shows only in a function with a large frame.
# Control flow integrity (IBT, SHSTK) needs every object linked to carry
# it, and the C library's start files may not: our own object must.
flags=$(cat "$src"/build/CMakeFiles/tailat.dir/flags.make "$src"/build/build.ninja 2>/dev/null || true)
object=$src/build/CMakeFiles/tailat.dir/tailat.cpp.o
if [ "$(uname -m)" = x86_64 ]; then
	readelf -n "$object" | grep -q 'x86 feature: IBT, SHSTK' ||
		fail "$object was not built with -fcf-protection"
fi
for elf in "$src/build/tailat" "$debroot/usr/bin/tailat" "$rpmroot/usr/bin/tailat"; do
	report=$(hardening-check "$elf" 2>&1 || true)
	printf '%s\n' "$report"
	for want in 'Position Independent Executable: yes' 'Fortify Source functions: yes' \
		'Read-only relocations: yes' 'Immediate binding: yes'; do
		grep -qxF " $want" <<<"$report" || fail "$elf: not '$want'"
	done
	if ! grep -qxF ' Stack protected: yes' <<<"$report"; then
		if ! grep -q -e '-fstack-protector-strong' <<<"$flags" ||
			grep -q -e '-fno-stack-protector' <<<"$flags"; then
			fail "$elf: no stack protector, and -fstack-protector-strong is not on the compile line"
		fi
		echo " (stack protector: -fstack-protector-strong is on the compile line; no function needs a canary)"
	fi
done

step "packages: all passed in ${SECONDS}s"
