#!/usr/bin/env bash
# Builds the Debian package from the build as scripts/package does, into a temporary directory,
# and checks it: lintian reports no error or warning; named and versioned as the metainfo and
# the changelog say, holding the installed files, with runtime dependencies that dpkg-shlibdeps
# computed from the program's libraries; its maintainer scripts register and withdraw the
# browser alternatives (tried in a root of their own, so the machine's stay untouched).
# Usage: debian_package_test.sh BUILD_DIRECTORY
set -euo pipefail
build=$1
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
fail() { echo "debian package: $*" >&2; exit 1; }

(cd "$build" && cpack -G DEB -B "$scratch" >"$scratch/cpack.log") ||
  { cat "$scratch/cpack.log" >&2; fail "cpack failed"; }
packages=("$scratch"/quill-browser_*.deb)
[ ${#packages[@]} -eq 1 ] && [ -f "${packages[0]}" ] || fail "no single quill-browser_*.deb"
deb=${packages[0]}

version=$(sed -n 's/.*<release version="\([^"]*\)".*/\1/p' \
  "$build/data/com.larkspire.quillbrowser.metainfo.xml" | head -1)
[ "$(dpkg-deb --field "$deb" Package)" = quill-browser ] || fail "wrong package name"
[ "$(dpkg-deb --field "$deb" Version)" = "$version" ] || fail "version is not $version"
[ "$(basename "$deb")" = "quill-browser_${version}_$(dpkg --print-architecture).deb" ] ||
  fail "unexpected file name $(basename "$deb")"
depends=$(dpkg-deb --field "$deb" Depends)
for library in libwebkitgtk-6.0-4 libgtk-4-1 libgtkmm-4.0-0 libsoup-3.0-0 libre2-9 libc6; do
  [[ ", $depends," == *", $library"[\ ,]* ]] || fail "Depends lacks $library: $depends"
done

id=com.larkspire.quillbrowser
icons=./usr/share/icons/hicolor
expected="./usr/bin/quill-browser
./usr/share/applications/$id.desktop
./usr/share/doc/quill-browser/changelog.gz
./usr/share/doc/quill-browser/copyright
$icons/128x128/apps/$id.png
$icons/16x16/apps/$id.png
$icons/24x24/apps/$id.png
$icons/256x256/apps/$id.png
$icons/32x32/apps/$id.png
$icons/48x48/apps/$id.png
$icons/64x64/apps/$id.png
$icons/scalable/apps/$id.svg
$icons/symbolic/apps/$id-symbolic.svg
./usr/share/locale/de/LC_MESSAGES/quill-browser.mo
./usr/share/locale/fr/LC_MESSAGES/quill-browser.mo
./usr/share/man/man1/quill-browser.1.gz
./usr/share/metainfo/$id.metainfo.xml"
files=$(dpkg-deb --contents "$deb" | awk '$1 !~ /^d/ {print $6}' | LC_ALL=C sort)
[ "$files" = "$expected" ] || fail "package files differ:
$(diff <(echo "$expected") <(echo "$files") || true)"

# Debian's own checker, as an archive would run it: every error and warning fails.
lintian --fail-on error,warning "$deb" 2>"$scratch/lintian.log" >&2 ||
  fail "lintian reports errors or warnings:
$(cat "$scratch/lintian.log")"

root=$scratch/root
dpkg-deb --extract "$deb" "$root"
changelog=$(gzip -dc "$root/usr/share/doc/quill-browser/changelog.gz" | head -1)
[[ "$changelog" == "quill-browser ($version) "* ]] ||
  fail "the changelog's newest entry is not $version: $changelog"
grep -q '^Format: https://www.debian.org/doc/packaging-manuals/copyright-format/1.0/' \
  "$root/usr/share/doc/quill-browser/copyright" || fail "the copyright file is not machine-readable"
manual=$(MANWIDTH=80 man --warnings -l "$root/usr/share/man/man1/quill-browser.1.gz" 2>&1) ||
  fail "man cannot show the manual page"
for part in "quill-browser - tiling web browser" "--profile=PROFILE" "Quill Browser $version"; do
  [[ "$manual" == *"$part"* ]] || fail "the manual page lacks \"$part\""
done

# The alternatives: registered at configure, kept over an upgrade, withdrawn at removal.
mkdir -p "$root/etc/alternatives" "$root/var/lib/dpkg/alternatives" "$scratch/bin"
printf '#!/bin/sh\nexec %s --root "%s" "$@"\n' "$(command -v update-alternatives)" "$root" \
  >"$scratch/bin/update-alternatives"
chmod +x "$scratch/bin/update-alternatives"
scripts=$scratch/control
dpkg-deb --control "$deb" "$scripts"
run_script() { PATH="$scratch/bin:$PATH" "$scripts/$1" "${@:2}" || fail "$1 $2 failed"; }
# The links are absolute inside the root.
points_to_quill() {
  [ "$(readlink "$root/etc/alternatives/$1")" = /usr/bin/quill-browser ] &&
    [ "$(readlink "$root/usr/bin/$1")" = "/etc/alternatives/$1" ]
}
run_script postinst configure
for name in x-www-browser gnome-www-browser; do
  points_to_quill "$name" || fail "postinst did not make quill-browser the $name"
  [ "$(readlink "$root/etc/alternatives/$name.1.gz")" = /usr/share/man/man1/quill-browser.1.gz ] ||
    fail "$name.1.gz does not lead to the manual page"
done
run_script prerm upgrade 0.1.0
points_to_quill x-www-browser || fail "an upgrade withdrew the x-www-browser alternative"
run_script prerm remove
for name in x-www-browser gnome-www-browser; do
  [ ! -e "$root/etc/alternatives/$name" ] && [ ! -L "$root/usr/bin/$name" ] ||
    fail "prerm remove left the $name alternative"
done
echo "debian package: ok ($(basename "$deb"), Depends: $depends)"
