#!/usr/bin/env bash
# Installs the build into a temporary DESTDIR and checks the result as a desktop would: the
# desktop entry and the metainfo pass their validators, the entry's command and icon are where
# it says, and the installed program runs from there without a display.
# Usage: install_tree_test.sh BUILD_DIRECTORY
set -euo pipefail
build=$1
id=com.larkspire.quillbrowser
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
fail() { echo "install tree: $*" >&2; exit 1; }

DESTDIR=$scratch/root cmake --install "$build" --prefix /usr >"$scratch/install.log" ||
  { cat "$scratch/install.log" >&2; fail "cmake --install failed"; }
usr=$scratch/root/usr
entry=$usr/share/applications/$id.desktop
metainfo=$usr/share/metainfo/$id.metainfo.xml

# Exactly these files, nothing of the tests or the libraries.
sizes="16 24 32 48 64 128 256"
expected=$(
  printf '%s\n' bin/quill-browser "share/applications/$id.desktop" \
    share/doc/quill-browser/changelog.gz share/doc/quill-browser/copyright \
    "share/icons/hicolor/scalable/apps/$id.svg" "share/icons/hicolor/symbolic/apps/$id-symbolic.svg" \
    share/man/man1/quill-browser.1.gz "share/metainfo/$id.metainfo.xml"
  for size in $sizes; do echo "share/icons/hicolor/${size}x$size/apps/$id.png"; done
  while read -r language; do echo "share/locale/$language/LC_MESSAGES/quill-browser.mo"; done \
    <"$(dirname "$0")/../../po/LINGUAS"
)
expected=$(echo "$expected" | LC_ALL=C sort)
installed=$(cd "$usr" && find . -type f | sed 's|^\./||' | LC_ALL=C sort)
[ "$installed" = "$expected" ] || fail "installed files differ:
$(diff <(echo "$expected") <(echo "$installed") || true)"

desktop-file-validate "$entry" || fail "desktop-file-validate rejects $entry"
appstreamcli validate --no-net "$metainfo" || fail "appstreamcli rejects $metainfo"
appstreamcli validate-tree --no-net "$scratch/root" || fail "appstreamcli rejects the tree"

# What the entry points at.
command=$(sed -n 's/^Exec=\([^ ]*\).*/\1/p' "$entry")
[ "$command" = quill-browser ] || fail "Exec runs '$command'"
[ -x "$usr/bin/$command" ] || fail "no executable $command in bin/"
[ "$(sed -n 's/^TryExec=//p' "$entry")" = "$command" ] || fail "TryExec is not $command"
icon=$(sed -n 's/^Icon=//p' "$entry")
[ -f "$usr/share/icons/hicolor/scalable/apps/$icon.svg" ] || fail "no scalable icon $icon"
for size in $sizes; do
  file "$usr/share/icons/hicolor/${size}x$size/apps/$icon.png" |
    grep -q "PNG image data, $size x $size" || fail "the $size px icon $icon is not $size x $size"
done
symbolic=$usr/share/icons/hicolor/symbolic/apps/$icon-symbolic.svg
rsvg-convert "$symbolic" >/dev/null || fail "the symbolic icon does not render"
# A symbolic icon is one colour, which the desktop replaces by the text's.
colours=$(grep -o '#[0-9a-fA-F]\{3,6\}' "$symbolic" | sort -u)
[ "$colours" = "#2e3436" ] || fail "the symbolic icon has colours $colours"
grep -q "<launchable type=\"desktop-id\">$id.desktop</launchable>" "$metainfo" ||
  fail "the metainfo does not launch $id.desktop"
grep -q "<id>$id</id>" "$metainfo" || fail "the metainfo's id is not $id"

# The installed program has its own files compiled in: it answers from there, no display needed.
version=$(sed -n 's/.*<release version="\([^"]*\)".*/\1/p' "$metainfo" | head -1)
answer=$(cd "$scratch" && env -u DISPLAY -u WAYLAND_DISPLAY HOME="$scratch/home" \
  DBUS_SESSION_BUS_ADDRESS="unix:path=$scratch/no-bus" "$usr/bin/quill-browser" --version)
[ "$answer" = "Quill Browser $version" ] || fail "--version says '$answer', the metainfo $version"
echo "install tree: ok"
