#!/usr/bin/env bash
# The translations are complete for the sources as they are: po/POTFILES names every source
# with a marked text, and every message xgettext finds in them now has a translation, neither
# missing nor fuzzy, in each language of po/LINGUAS, with the same printf places as its English.
# Usage: translations_test.sh SOURCE_DIRECTORY
set -euo pipefail
root=$1
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
fail() { echo "translations: $*" >&2; exit 1; }

marked=$(cd "$root" && grep -rlE '(^|[^A-Za-z0-9_])(N?C?_|g_dngettext)\(' src | LC_ALL=C sort)
listed=$(grep -v '^#' "$root/po/POTFILES" | LC_ALL=C sort)
[ "$marked" = "$listed" ] || fail "po/POTFILES differs from the sources with marked texts:
$(diff <(echo "$listed") <(echo "$marked") || true)"

"$root/po/make-pot" "$scratch/fresh.pot" 2>"$scratch/xgettext.log" ||
  { cat "$scratch/xgettext.log" >&2; fail "xgettext failed"; }
[ ! -s "$scratch/xgettext.log" ] || { cat "$scratch/xgettext.log" >&2; fail "xgettext warns"; }
grep -q '^msgid "New tile"$' "$scratch/fresh.pot" || fail "the template lacks a known text"

while read -r language; do
  [ -n "$language" ] || continue
  catalogue=$root/po/$language.po
  msgcmp "$catalogue" "$scratch/fresh.pot" ||
    fail "$language.po lacks translations (run po/make-pot, then msgmerge -U po/$language.po po/quill-browser.pot)"
  msgfmt --check -o /dev/null "$catalogue" 2>"$scratch/msgfmt.log" ||
    { cat "$scratch/msgfmt.log" >&2; fail "msgfmt rejects $language.po"; }
done <"$root/po/LINGUAS"
