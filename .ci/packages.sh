#!/usr/bin/env bash
# SPDX-License-Identifier: ISC
# The release files and the packages, made by the distributions' own tools
# in temporary clones of HEAD and checked as they check them: release.sh;
# the README's Debian line, lintian, blhc, and autopkgtest on the installed
# .deb files, purged after; rpmbuild -ta and rpmlint; the README's Fedora
# line; the README each package installs; the packager's linker flags.
# The Debian line runs after the README's build and test lines, in the
# same clone, and autopkgtest with another tailat.1 in /usr/local.
# Each tool's verdict is its own: lintian's overrides are in debian/,
# rpmlint's filters in packaging/rpmlint.toml. Then each is made again,
# elsewhere, later, on tmpfs and under umask 077, and by reprotest, and
# compared byte for byte; diffoscope shows why two differ.
#
# Run alone, it needs root (it installs and purges the packages and mounts
# a tmpfs), debian/control's Build-Depends (apt-get build-dep ./) and the
# tools listed below, by command and package, which .ci/run installs; it
# says which to install before it starts.
set -euo pipefail
cd "$(dirname "$0")/.."
# shellcheck disable=SC2034 # the prefix of common.sh's messages
prog=packages
# shellcheck source=packaging/common.sh
. packaging/common.sh

step() { printf '\n=== %s\n' "$*"; }
# same WHAT DIR FILE...: each FILE is byte for byte DIR's file of its name.
same() {
	local a b
	for a in "${@:3}"; do
		b=$2/${a##*/}
		cmp -s "$a" "$b" || { diffoscope "$a" "$b" >&2 || true; fail "$1: $a and $b differ"; }
		echo "$1: ${a##*/} identical"
	done
}
# commands_but DIR PATTERN...: DIR made a directory for PATH, of links to
# every command in /usr/bin and /usr/sbin but those whose names match a
# PATTERN, so that a step can run as where those are not installed.
commands_but() {
	local dir=$1 f pattern
	shift
	mkdir -p "$dir"
	for f in /usr/bin/* /usr/sbin/*; do
		for pattern; do
			# shellcheck disable=SC2254 # a pattern, to match as one
			case ${f##*/} in $pattern) continue 2 ;; esac
		done
		ln -sf "$f" "$dir/"
	done
}
# readme ROOT FILE: FILE, a README below ROOT (a package unpacked, or a
# tarball's prefix), gzipped or not, names `man tailat`, and each of its
# links but a URL names a file below ROOT, from FILE's directory.
readme() {
	local root=$1 file=$1/$2 text links link target
	case $file in *.gz) text=$(zcat "$file") ;; *) text=$(cat "$file") ;; esac
	grep -qF 'man tailat' <<<"$text" || fail "$file does not name man tailat"
	links=$(awk '/^ ? ? ?\[[^]]+\]:/ { sub(/^[^]]*\]:[ \t]*/, ""); print }
		{ while (match($0, /\]\([^)]*\)/)) {
			print substr($0, RSTART + 2, RLENGTH - 3); $0 = substr($0, RSTART + RLENGTH) } }' <<<"$text")
	while IFS= read -r link; do
		link=${link%%[ #]*}
		case $link in '' | *:*) continue ;; /*) target=$root$link ;; *) target=${file%/*}/$link ;; esac
		target=$(realpath -m -s "$target")
		case $target in "$(realpath -s "$root")"/*) [ -e "$target" ] ;; *) false ;; esac ||
			fail "$file links to $link, which is not below $root"
	done <<<"$links"
}

[ "$(id -u)" -eq 0 ] || fail "run as root: the packages are installed and purged, and a tmpfs mounted"
# Each command this script runs, and the Debian package that has it.
missing=()
for need in musl-gcc:musl-tools dpkg-buildpackage:dpkg-dev dh:debhelper lintian:lintian blhc:blhc \
	man:man-db autopkgtest:autopkgtest rpmbuild:rpm rpmlint:rpmlint eu-strip:elfutils \
	reprotest:reprotest faketime:faketime disorderfs:disorderfs diffoscope:diffoscope-minimal \
	rpm2cpio:rpm2cpio cpio:cpio; do
	command -v "${need%%:*}" >/dev/null || missing+=("${need#*:}")
done
[ ${#missing[@]} -eq 0 ] || fail "install first: apt-get install --no-install-recommends ${missing[*]}"
dpkg-checkbuilddeps || fail "install debian/control's Build-Depends first: apt-get build-dep ./"
# The packages are installed and purged here: one installed already is not
# this script's to remove.
for package in tailat tailat-bash tailat-zsh; do
	case $(dpkg-query -W -f '${db:Status-Abbrev}' "$package" 2>/dev/null || true) in
	?[^n]*) fail "$package is installed; remove it first (dpkg --purge $package)" ;;
	esac
done

version=$(sh packaging/version.sh)
arch=$(dpkg --print-architecture)
disk=$(mktemp -d /var/tmp/tailat-packages.XXXXXX)
shm=$(mktemp -d /dev/shm/tailat-packages.XXXXXX)
installed=
cleanup() {
	# Whatever failed while the packages were installed, they go.
	[ -z "$installed" ] || dpkg --purge tailat tailat-bash tailat-zsh >/dev/null || :
	umount -q "$disk/rpm" 2>/dev/null || :
	rm -rf "$disk" "$shm"
}
trap cleanup EXIT
if [ "$(stat -f -c %T "$shm")" != tmpfs ] || [ "$(stat -f -c %T "$disk")" = tmpfs ]; then
	fail "$disk must be on disk and $shm on tmpfs"
fi
git clone -q . "$disk/a"

step "release.sh into .. and into release/"
(cd "$disk/a" && packaging/release.sh ..)
src=$disk/tailat-$version.tar.gz
bin=$disk/tailat-$version-x86_64-linux-musl.tar.gz
orig=$disk/tailat_$version.orig.tar.gz
release=("$src" "$bin" "$disk/SHA256SUMS" "$orig")
(cd "$disk" && sha256sum -c SHA256SUMS)
cmp "$src" "$orig" || fail "the orig tarball is not the source tarball"
# The tracked files, but for what .gitattributes leaves out of git archive
# (debian/), a directory or a file.
git -C "$disk/a" ls-tree -r -t --name-only HEAD | git -C "$disk/a" check-attr --stdin export-ignore |
	sed -n 's/: export-ignore: set$//p' >"$disk/ignored"
grep -qx debian "$disk/ignored" || fail "debian/ is not export-ignore: the Debian changes would be empty"
cmp <(tar -tzf "$src" | grep -v '/$' | LC_ALL=C sort) \
	<(git -C "$disk/a" ls-files | awk -v p="tailat-$version/" 'NR == FNR { skip[$0] = 1; next }
		{ for (d = $0; ; ) { if (d in skip) next; if (!sub(/\/[^\/]*$/, "", d)) break } print p $0 }' \
		"$disk/ignored" - | LC_ALL=C sort) ||
	fail "the source tarball does not hold exactly the tracked files that are not export-ignore"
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
-rw-r--r-- share/doc/tailat/COPYRIGHT.musl
-rw-r--r-- share/doc/tailat/LICENSE
-rw-r--r-- share/doc/tailat/README.md
drwxr-xr-x share/man/
drwxr-xr-x share/man/man1/
-rw-r--r-- share/man/man1/tailat.1
EOF
) - || fail "the binary tarball is not as above (- expected, + got)"
tar -xzf "$bin" -C "$disk"
exe=$disk/$top/bin/tailat
header=$(readelf -h "$exe")
grep -q 'Machine: *Advanced Micro Devices X86-64' <<<"$header" || fail "$exe is not x86-64"
segments=$(readelf -lW "$exe")
! grep -q INTERP <<<"$segments" || fail "$exe is not static"
sections=$(readelf -SW "$exe")
! grep -q '\.symtab' <<<"$sections" || fail "$exe is not stripped"
"$exe" hello 2 | says ello
# musl's notice, as the musl package it was linked from ships it.
cmp "$disk/$top/share/doc/tailat/COPYRIGHT.musl" /usr/share/doc/musl/copyright
grep -q '^License: MIT' "$disk/$top/share/doc/tailat/COPYRIGHT.musl" || fail "no MIT licence in COPYRIGHT.musl"
# The binary tarball's README is its own, and links only to its files.
readme "$disk/$top" share/doc/tailat/README.md
# release.sh's default directory, release/, gets the same files.
(cd "$disk/a" && quiet "$disk/default-release.log" packaging/release.sh)
same "release.sh into release/" "$disk/a/release" "${release[@]}"

# on_arm LOG LINE: LINE run in a fresh clone, $disk/deb/tailat, as on an
# arm64 Debian or a Fedora, in a mount namespace of its own: no musl-gcc
# on PATH, musl's notice hidden by a tmpfs over /usr/share/doc/musl, a
# uname that says aarch64 for -m, and a home of its own.
arm=$disk/arm
mkdir -p "$arm/home"
commands_but "$arm/bin" musl-gcc uname
printf '%s\n' '#!/bin/sh' '[ "$*" != -m ] || exec echo aarch64' 'exec /usr/bin/uname "$@"' >"$arm/bin/uname"
cat >"$arm/hidden" <<'EOF'
#!/bin/sh
set -e
mount -t tmpfs tmpfs /usr/share/doc/musl
no() { echo "hidden: $*" >&2; exit 1; }
[ ! -e /usr/share/doc/musl/copyright ] || no "musl's notice is not hidden"
! command -v musl-gcc >/dev/null || no "musl-gcc is not hidden"
[ "$(uname -m)" = aarch64 ] || no "uname -m says $(uname -m)"
exec sh -c "$1"
EOF
chmod +x "$arm/bin/uname" "$arm/hidden"
git clone -q . "$disk/deb/tailat"
on_arm() {
	echo "$2"
	(cd "$disk/deb/tailat" && HOME=$arm/home PATH=$arm/bin quiet "$1" unshare -m "$arm/hidden" "$2")
}

step "the README's build and test lines, then its Debian line, as written, without musl, on aarch64; lintian, blhc"
# The Debian line runs where the build and test lines leave the clone,
# with build/ and build-dev/ in it; it leaves the clone's git status
# empty, and its source tarball is the one above.
build_line=$(sed -n '/^cmake -S \. -B build /{p;q;}' README.md)
test_line=$(sed -n '/^cmake --preset dev && /{p;q;}' README.md)
debian_line=$(sed -n 's/ *# Debian: .*//p' README.md)
[ -n "$build_line" ] || fail "README.md has no build line, cmake -S . -B build ..."
[ -n "$test_line" ] || fail "README.md has no test line, cmake --preset dev && ..."
[ -n "$debian_line" ] || fail "README.md has no Debian line"
# The build and test lines run on this machine as it is, which the
# Debian line's fake aarch64 is not.
for line in "$build_line" "$test_line"; do
	echo "$line"
	(cd "$disk/deb/tailat" && quiet "$disk/readme-build.log" sh -c "$line")
done
for d in build build-dev; do
	[ -d "$disk/deb/tailat/$d" ] || fail "the README's build and test lines left no $d/"
done
on_arm "$disk/deb.log" "$debian_line"
porcelain=$(git -C "$disk/deb/tailat" status --porcelain)
[ -z "$porcelain" ] || fail "the Debian build leaves the clone's git status dirty: $porcelain"
same "the Debian line's release.sh --source" "$disk/deb" "$src" "$orig"
grep -q '100% tests passed' "$disk/deb.log" || fail "dh_auto_test ran no tests"
debs=("$disk"/deb/tailat*_"$version"-*_"$arch".deb)
deb=$(echo "$disk"/deb/tailat_"$version"-*_"$arch".deb)
dsc=$(echo "$disk"/deb/tailat_"$version"-*.dsc)
changes=${deb%.deb}.changes
listed=$(sed -n '/^Files:/,$p' "$changes")
for f in "${dsc##*/}" "${orig##*/}" "$(basename "${dsc%.dsc}").debian.tar.xz"; do
	grep -qF " $f" <<<"$listed" || fail "$changes does not list $f"
done
held=$(tar -tJf "${dsc%.dsc}.debian.tar.xz")
grep -qx debian/rules <<<"$held" || fail "the Debian changes do not hold debian/rules"
# Errors, warnings and information tags fail, but for those overridden in
# debian/, each saying why; a dead override is an information tag too.
lintian --fail-on error,warning,info --display-info "$changes"
blhc --all "$disk/deb.log"
echo "lintian and blhc: clean"
dpkg-deb -I "$deb"
# files DEB: the files in DEB. dh_compress compresses a README of more
# than 4 kB alone, so README.md is named without its .gz.
files() { dpkg-deb -c "$1" | awk '$1 !~ /^d/ { sub(/README[.]md[.]gz$/, "README.md", $6); print $6 }'; }
files "$deb" | diff -u <(printf './usr/%s\n' bin/tailat \
	share/doc/tailat/README.md share/doc/tailat/changelog.Debian.gz share/doc/tailat/changelog.gz \
	share/doc/tailat/copyright share/man/man1/tailat.1.gz) - || fail "$deb holds other files (- expected, + got)"
depends=$(dpkg-deb -f "$deb" Depends)
grep -q '^libc6 ' <<<"$depends" || fail "$deb does not depend on libc6"
bashdeb=$(echo "$disk"/deb/tailat-bash_"$version"-*_"$arch".deb)
dpkg-deb -I "$bashdeb"
files "$bashdeb" | diff -u <(printf './usr/%s\n' lib/bash/tailat \
	share/doc/tailat-bash/README.md share/doc/tailat-bash/changelog.Debian.gz \
	share/doc/tailat-bash/changelog.gz share/doc/tailat-bash/copyright) - ||
	fail "$bashdeb holds other files (- expected, + got)"
# The bash it was built against, to the next major.minor release.
bash_mm=$(bash_version bash)
depends=$(dpkg-deb -f "$bashdeb" Depends)
grep -qF "bash (>= $bash_mm), bash (<< ${bash_mm%.*}.$((${bash_mm#*.} + 1))~)" <<<"$depends" ||
	fail "$bashdeb does not depend on bash $bash_mm.x"
# The manual is tailat's: the builtin's package recommends it.
recommends=$(dpkg-deb -f "$bashdeb" Recommends)
[ "$recommends" = tailat ] || fail "$bashdeb recommends '$recommends', not tailat"
# The zsh module, in the directory of the zsh it was built for, which it
# depends on, whatever Debian's revision.
zshdeb=$(echo "$disk"/deb/tailat-zsh_"$version"-*_"$arch".deb)
zsh_version=$(zsh -fc 'print -r -- $ZSH_VERSION')
dpkg-deb -I "$zshdeb"
files "$zshdeb" | diff -u <(printf './usr/%s\n' "lib/$(dpkg-architecture -qDEB_HOST_MULTIARCH)/zsh/$zsh_version/tailat.so" \
	share/doc/tailat-zsh/README.md share/doc/tailat-zsh/changelog.Debian.gz \
	share/doc/tailat-zsh/changelog.gz share/doc/tailat-zsh/copyright) - ||
	fail "$zshdeb holds other files (- expected, + got)"
depends=$(dpkg-deb -f "$zshdeb" Depends)
grep -qF "zsh (>= $zsh_version), zsh (<< $zsh_version.0~)" <<<"$depends" ||
	fail "$zshdeb does not depend on zsh $zsh_version"
recommends=$(dpkg-deb -f "$zshdeb" Recommends)
[ "$recommends" = tailat ] || fail "$zshdeb recommends '$recommends', not tailat"

step "autopkgtest on the installed .deb files, then purged"
# debian/tests, from the source package, run where autopkgtest installed
# the .deb files: here, with the null runner.
# With another tailat.1 in /usr/local, as a source install of another
# version leaves it, which man finds first; in a mount namespace, on a
# tmpfs over /usr/local/share/man, so that nothing is left there.
cat >"$disk/local-man" <<'EOF'
#!/bin/sh
set -e
mount -t tmpfs tmpfs /usr/local/share/man
mkdir /usr/local/share/man/man1
sed 's/^\.Os tailat .*/.Os tailat 0.1/' tailat.1 >/usr/local/share/man/man1/tailat.1
exec "$@"
EOF
chmod +x "$disk/local-man"
[ -d /usr/local/share/man ] || fail "no /usr/local/share/man to lay a tmpfs over"
installed=yes
quiet "$disk/autopkgtest.log" unshare -m "$disk/local-man" \
	autopkgtest --output-dir "$disk/autopkgtest" "$dsc" "$deb" "$bashdeb" "$zshdeb" -- null
cat "$disk/autopkgtest/summary"
# Here every test can run, so each passes, none skipped (autopkgtest's
# status is then 0); and none leaves a process behind, which autopkgtest
# would kill and say so, with that status still 0.
! grep -F 'Killing leaked' "$disk/autopkgtest.log" || fail "autopkgtest: a test left a process running"
dpkg --purge tailat tailat-bash tailat-zsh
installed=
for f in /usr/bin/tailat /usr/lib/bash/tailat "$(zsh -fc 'print -r -- $module_path[1]')/tailat.so" \
	/usr/share/man/man1/tailat.1.gz; do
	[ ! -e "$f" ] || fail "$f is left after dpkg --purge"
done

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
! grep '^warning: ' "$disk/rpm.log" || fail "rpmbuild warns"
mv "$disk/rpm/RPMS/$(uname -m)" "$disk/rpms"
srpm=$(echo "$disk"/rpm/SRPMS/tailat-"$version"-*.src.rpm)
rpm -qpil "$disk/rpms/tailat-$version"-*."$(uname -m).rpm"
rpm -qpil --requires "$disk/rpms/tailat-bash-$version"-*."$(uname -m).rpm"
recommends=$(rpm -qp --recommends "$disk/rpms/tailat-bash-$version"-*."$(uname -m).rpm")
[ "$recommends" = tailat ] || fail "tailat-bash's RPM recommends '$recommends', not tailat"
# With zsh's module headers here, as on Debian, the zsh subpackage too.
rpm -qpil --requires "$disk/rpms/tailat-zsh-$version"-*."$(uname -m).rpm"
recommends=$(rpm -qp --recommends "$disk/rpms/tailat-zsh-$version"-*."$(uname -m).rpm")
[ "$recommends" = tailat ] || fail "tailat-zsh's RPM recommends '$recommends', not tailat"
# The package and its source; rpm itself makes the debuginfo packages.
# packaging/rpmlint.toml filters what no build here can pass and the
# missing URL, each saying why; --strict fails on any other message.
rpmlint --strict -c "$disk/a/packaging/rpmlint.toml" "$disk/rpms/tailat-$version"-*.rpm \
	"$disk/rpms/tailat-bash-$version"-*.rpm "$disk/rpms/tailat-zsh-$version"-*.rpm "$srpm"

step "the README each package installs"
# In the .deb files and the RPMs, tailat and tailat-bash alike: it names
# the manual, and each of its links names a file in its package, from
# where the package puts it.
for p in "$deb" "$bashdeb" "$zshdeb" "$disk/rpms/tailat-$version"-*.rpm "$disk/rpms/tailat-bash-$version"-*.rpm \
	"$disk/rpms/tailat-zsh-$version"-*.rpm; do
	name=${p##*/}
	mkdir "$disk/unpacked-$name"
	case $p in
	*.deb) dpkg-deb -x "$p" "$disk/unpacked-$name" ;;
	*)
		rpm2cpio "$p" >"$disk/$name.cpio"
		(cd "$disk/unpacked-$name" && cpio -idm --quiet <"$disk/$name.cpio")
		;;
	esac
	# The package's one documentation directory: Debian's rpm puts the
	# version in its name.
	readme "$disk/unpacked-$name" "$(cd "$disk/unpacked-$name" && echo usr/share/doc/*/README.md*)"
	echo "$name: its README names the manual, and links only to its own files"
done

step "rpmbuild -ts with no pkg-config, as before the BuildRequires are installed"
# Every command but pkg-config: the source RPM is made, and differs from
# the one above only in the loadables directory, which falls back to
# %{_libdir}/bash, in the copy of the parsed build file it carries.
commands_but "$disk/nopc" '*pkg-config' '*pkgconf'
! PATH=$disk/nopc command -v pkg-config >/dev/null || fail "pkg-config is not hidden"
PATH=$disk/nopc quiet "$disk/srpm.log" rpmbuild -ts "$src" --define "_topdir $disk/rpm" \
	--define "_srcrpmdir $disk/nopc-srpm" --load "$disk/fedora.macros"
srpm_says() { # srpm_says FILE: what the source RPM holds and asks for
	rpm -qp --qf '%{NAME} %{VERSION} %{RELEASE} %{LICENSE}\n%{SUMMARY}\n%{DESCRIPTION}\n%{spec}\n' "$1"
	rpm -qp --requires "$1"
	rpm -qpl "$1"
}
diff -u <(srpm_says "$srpm") <(srpm_says "$disk/nopc-srpm/${srpm##*/}" |
	sed "s|$(rpm --eval '%{_libdir}')/bash|$(pkg-config --variable=loadablesdir bash)|g") ||
	fail "without pkg-config the source RPM differs by more than the loadables directory"
echo "rpmbuild -ts without pkg-config: the same source RPM but for the loadables directory"

step "the README's Fedora line, as written but with --nodeps, without musl, on aarch64"
# In the clone the Debian line built in, with rpm's own _topdir. So the
# README's line for Debian's rpm, which is the Fedora line's rpmbuild with
# --nodeps, is run as written too.
fedora_line=$(sed -n 's/ *# Fedora: .*//p' README.md)
case $fedora_line in
*"rpmbuild -ta "*) fedora_line=${fedora_line/rpmbuild -ta /rpmbuild -ta --nodeps } ;;
*) fail "README.md has no Fedora line with rpmbuild -ta: $fedora_line" ;;
esac
nodeps_line=$(sed -n 's/^\(rpmbuild -ta --nodeps [^ ]*\).*/\1/p' README.md)
[ "$fedora_line" = "packaging/release.sh --source && $nodeps_line" ] ||
	fail "README.md's rpmbuild --nodeps line, '$nodeps_line', is not its Fedora line's"
on_arm "$arm/fedora.log" "$fedora_line"
ls "$arm/home/rpmbuild/RPMS/$(uname -m)/tailat-$version"-*.rpm \
	"$arm/home/rpmbuild/RPMS/$(uname -m)/tailat-bash-$version"-*.rpm

step "the packager's linker flags win"
# row CXXFLAGS LDFLAGS WANT: a plain build with these flags links as WANT says.
row() {
	local b=$disk/flags-$((n += 1)) got dynamic segments header
	CXXFLAGS=$1 LDFLAGS=$2 quiet "$b.log" cmake -S "$disk/a" -B "$b"
	quiet "$b.log" cmake --build "$b"
	dynamic=$(readelf -d "$b/tailat")
	segments=$(readelf -lW "$b/tailat")
	header=$(readelf -h "$b/tailat")
	got="$(grep -q BIND_NOW <<<"$dynamic" && echo now || echo lazy)"
	got+=" $(grep -q GNU_RELRO <<<"$segments" && echo relro || echo norelro)"
	got+=" $(grep -q 'Type: *DYN' <<<"$header" && echo pie || echo no-pie)"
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
	"$shm/b/packaging/release.sh" "$shm"
	cd "$shm/b" && quiet "$shm/deb.log" dpkg-buildpackage -us -uc -b -Pnocheck
)
same "release.sh" "$shm" "${release[@]}"
same "dpkg-buildpackage -Pnocheck" "$shm" "${debs[@]}"
! grep 'Test *#' "$shm/deb.log" || fail "-Pnocheck ran the tests"

step "reprotest: the source package built twice, varied, DEB_BUILD_OPTIONS=nocheck"
# It varies the build path, time, umask, environment, locale, time zone,
# home, kernel, CPUs and, through /dev/fuse, the order of directory
# entries; not the user (it would need more accounts) nor the host name.
# Both builds must also give the .deb files built above with the tests.
vary=-user_group,-domain_host
if [ ! -c /dev/fuse ]; then
	echo "reprotest: the order of directory entries not varied: no /dev/fuse"
	vary+=,-fileordering
fi
mkdir "$disk/t"
quiet "$disk/t/x.log" dpkg-source -x "$dsc" "$disk/t/src"
DEB_BUILD_OPTIONS=nocheck quiet "$disk/t/reprotest.log" \
	reprotest --variations="$vary" --store-dir="$disk/t/out" "$disk/t/src" -- null
echo "reprotest: reproduced"
same "reprotest, from the .dsc" "$disk/t/out/control" "${debs[@]}"
! grep 'Test *#' "$disk/t/reprotest.log" || fail "DEB_BUILD_OPTIONS=nocheck ran the tests"

rm -rf "$disk/rpm"/*
mount -t tmpfs tmpfs "$disk/rpm"
rpm_build "$disk/rpm-tmpfs.log" --nocheck
same "rpmbuild --nocheck on tmpfs" "$disk/rpm/RPMS/$(uname -m)" "$disk"/rpms/*.rpm

step "packages: all passed in ${SECONDS}s"
