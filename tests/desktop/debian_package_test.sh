#!/usr/bin/env bash
# Builds the Debian package from the build as scripts/package does, into a temporary directory,
# and checks it: named and versioned as the metainfo says, holding the installed files, with
# runtime dependencies that dpkg-shlibdeps computed from the program's libraries.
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

expected="./usr/bin/quill-browser
./usr/share/applications/com.larkspire.quillbrowser.desktop
./usr/share/icons/hicolor/128x128/apps/com.larkspire.quillbrowser.png
./usr/share/icons/hicolor/scalable/apps/com.larkspire.quillbrowser.svg
./usr/share/metainfo/com.larkspire.quillbrowser.metainfo.xml"
files=$(dpkg-deb --contents "$deb" | awk '$1 !~ /^d/ {print $6}' | LC_ALL=C sort)
[ "$files" = "$expected" ] || fail "package files differ:
$(diff <(echo "$expected") <(echo "$files") || true)"
echo "debian package: ok ($(basename "$deb"), Depends: $depends)"
