#!/bin/sh
# SPDX-License-Identifier: ISC
# Usage: docs.sh TAILAT SOURCE_DIR [LOADABLE]
# The manual page is lint-clean; every document that repeats a synopsis,
# the command's as its --help prints it or the builtin's in LOADABLE as
# help -s prints it, repeats it as it is, and each one left behind is
# named; and the README's apt-get line names every package that
# debian/control says building and testing need. Without LOADABLE the
# builtin's synopsis goes unchecked, and the test says so. help tailat
# points to the manual, and its Exit Status and the manual's EXIT STATUS
# give the same statuses for the same causes, in the same words.
set -eu
tailat=$1 src=$2 loadable=${3:-}
case $loadable in /* | "") ;; *) loadable=$PWD/$loadable ;; esac

fail() { printf 'docs: %s\n' "$*" >&2; exit 1; }

if [ -f "$src/debian/control" ]; then
	install=$(grep '^apt-get install ' "$src/README.md") || fail "README.md has no apt-get install line"
	sed -n '/^Build-Depends:/,/^[^ ]/{s/^Build-Depends://;p}' "$src/debian/control" |
		tr ',' '\n' | sed -n 's/^ *\([a-z0-9][a-z0-9.+-]*\).*/\1/p' | grep -v '^debhelper-compat$' |
		while read -r package; do
			case " $install " in
			*" $package "*) ;;
			*) fail "the README's apt-get line lacks $package, a Build-Depends" ;;
			esac
		done
fi

if ! command -v mandoc >/dev/null || ! command -v col >/dev/null; then
	echo "docs: skipped: mandoc or col is not installed"
	exit 77
fi

mandoc -Tlint -W warning "$src/tailat.1" || fail "mandoc -Tlint complains"

help=$("$tailat" --help)
usage=$(sed -n 1p <<EOF
$help
EOF
)
case $usage in
"usage: tailat "*) ;;
*) fail "--help does not begin with a usage line: $usage" ;;
esac
grep -q 'man tailat' <<EOF || fail "--help does not point to the manual"
$help
EOF
# The usage line, then any further synopsis lines indented under it.
lines=$(sed -n '1p;/^       tailat /p' <<EOF
$help
EOF
)
builtin='' builtin_help=''
if [ -n "$loadable" ]; then
	builtin=$(bash -c "enable -f '$loadable' tailat && help -s tailat") ||
		fail "bash cannot load $loadable and show its synopsis"
	builtin=${builtin#tailat: }
	builtin_help=$(bash -c "enable -f '$loadable' tailat && help tailat") ||
		fail "bash cannot load $loadable and show its help"
	grep -q 'man tailat' <<EOF || fail "help tailat does not point to the manual"
$builtin_help
EOF
fi

manual=$(mandoc -Tascii "$src/tailat.1" | col -bx)
synopsis=$(sed -n '/^SYNOPSIS/,/^DESCRIPTION/p' <<EOF
$manual
EOF
)
stale=
# holds DOC TEXT [-x]: TEXT is in the document DOC (or the whole of one
# of its lines, with -x); where not, DOC is named at the end. A document
# that this tree lacks (debian/ in a release tarball) is not checked.
holds() {
	case $1 in
	"manual SYNOPSIS") in=$synopsis ;;
	*)
		[ -f "$src/$1" ] || return 0
		in=$(cat "$src/$1")
		;;
	esac
	grep -qF ${3:+"$3"} -- "$2" <<EOF && return
$in
EOF
	stale="$stale
docs: $1 lacks '$2', the synopsis as the code has it"
}
while IFS= read -r line; do
	form=$(sed 's/^usage: //;s/^ *//' <<EOF
$line
EOF
)
	holds README.md "$line" -x
	holds "manual SYNOPSIS" "     $form" -x
done <<EOF
$lines
EOF
# The descriptions that open with the command's first form.
first=${usage#usage: }
for doc in packaging/static-README.md packaging/doc/README.md packaging/tailat.spec debian/control; do
	holds "$doc" "$first"
done
if [ -n "$builtin" ]; then
	holds README.md "$builtin"
	holds "manual SYNOPSIS" "     $builtin" -x
	holds HACKING.md "usage: $builtin"
fi
[ -z "$stale" ] || fail "documents left behind:$stale"

# causes < "STATUS<tab>LIST" lines: "STATUS<tab>CAUSE" lines, sorted. A
# LIST is causes separated by ", ", the last after ", or "; a capital
# that begins a sentence in one document is taken as lower case.
causes() {
	awk -F '\t' '{
		n = split($2, c, /, /)
		for (i = 1; i <= n; i++) {
			sub(/^or /, "", c[i])
			if (c[i] ~ /^[A-Z][a-z]/)
				c[i] = tolower(substr(c[i], 1, 1)) substr(c[i], 2)
			print $1 "\t" c[i]
		}
	}' | LC_ALL=C sort
}
if [ -n "$builtin_help" ]; then
	# help tailat: "Returns 0 if LIST; 1 if LIST; 2 if LIST."
	from_help=$(awk '
	/^    Exit Status:$/ { on = 1; next }
	on { sub(/^ +/, ""); text = text (text == "" ? "" : " ") $0 }
	END {
		sub(/\.$/, "", text)
		sub(/^Returns /, "", text)
		n = split(text, part, /; /)
		for (i = 1; i <= n; i++)
			if (match(part[i], /^[0-9]+ if /))
				print substr(part[i], 1, RLENGTH - 4) "\t" substr(part[i], RLENGTH + 1)
	}' <<EOF | causes
$builtin_help
EOF
)
	# The manual: a status's LIST is the first sentence of its item. Its
	# lines are indented under the tag, and mandoc puts two spaces after
	# a sentence, or ends the line there.
	from_manual=$(awk '
	function flush() {
		if (item != "") {
			sub(/\.  .*/, "", item)
			sub(/\.$/, "", item)
			print status "\t" item
		}
		item = ""
	}
	/^EXIT STATUS$/ { on = 1; next }
	!on { next }
	/^[^ ]/ { exit }
	/^     [0-9]+  +[^ ]/ {
		flush()
		status = $1
		sub(/^ +[0-9]+ +/, "")
		item = $0
		next
	}
	item != "" && /^      +[^ ]/ {
		sub(/^ +/, "")
		item = item (item ~ /[a-z]-$/ ? "" : item ~ /\.$/ ? "  " : " ") $0
		next
	}
	{ flush() }
	END { flush() }' <<EOF | causes
$manual
EOF
)
	[ -n "$from_help" ] || fail "help tailat's Exit Status has no \"Returns N if ...\""
	[ -n "$from_manual" ] || fail "the manual's EXIT STATUS lists no status"
	[ "$from_help" = "$from_manual" ] || fail "help tailat's Exit Status and the manual's EXIT STATUS differ:
--- help tailat
$from_help
--- the manual
$from_manual"
fi
[ -n "$builtin" ] || { echo "docs: skipped the builtin's synopsis: no LOADABLE"; exit 77; }
