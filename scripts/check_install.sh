#!/usr/bin/env bash
# make install into a scratch DESTDIR with PREFIX=/usr: the engine and its manual page
# arrive where they belong and run; make uninstall then leaves no file behind.
# Arguments are passed to make (JOBS=2 WERROR=ON: the same build as the tests', so that
# nothing is compiled again).
set -euo pipefail
cd "$(dirname "$0")/.."
dest=$(mktemp -d)
trap 'rm -rf "$dest"' EXIT

make install DESTDIR="$dest" PREFIX=/usr "$@" >/dev/null
bin="$dest/usr/bin/quillfen"
page="$dest/usr/share/man/man6/quillfen.6"
fail() { echo "check_install: $*" >&2; exit 1; }
[ -x "$bin" ] || fail "no executable $bin"
[ -f "$page" ] || fail "no manual page $page"
version=$("$bin" --version)
case "$version" in "Quillfen "*) ;; *) fail "unexpected --version output: $version" ;; esac
grep -q "^\.TH QUILLFEN 6 .*\"${version% (*}\"" "$page" || fail "the manual page does not name ${version% (*}"

make uninstall DESTDIR="$dest" PREFIX=/usr "$@" >/dev/null
left=$(find "$dest" -type f -o -type l)
[ -z "$left" ] || fail "make uninstall left: $left"
echo "check_install: installed $bin and $page, uninstalled both"
