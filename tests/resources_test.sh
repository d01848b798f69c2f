#!/usr/bin/env bash
# What a desktop and a reader of the manual see of the clock, without running
# it: the desktop entry and the AppStream data in every language the clock
# speaks, and the manual page as man renders it.
#   resources_test.sh <resources folder> <languages...>
set -uo pipefail
resources=$1; shift
status=0
fail() { echo "FAIL $*"; status=1; }

entry="$resources/velmorin.desktop"
metainfo=("$resources"/*.metainfo.xml)
for language in "$@"; do
  [ "$language" = en ] && continue  # the default entries are English
  for key in Name GenericName Comment; do
    grep -q "^$key\[$language\]=." "$entry" || fail "velmorin.desktop has no $key[$language]"
  done
  grep -q "<summary xml:lang=\"$language\">" "${metainfo[0]}" || fail "the AppStream summary has no $language"
  grep -q "<p xml:lang=\"$language\">" "${metainfo[0]}" || fail "the AppStream description has no $language"
done

page="$resources/velmorin.1"
# A control character (a form feed where "\f" was meant) is no roff.
if LC_ALL=C grep -n '[[:cntrl:]]' "$page" | grep -v $'\t' | head -3 | grep -q .; then
  fail "velmorin.1 holds control characters: $(LC_ALL=C grep -n '[[:cntrl:]]' "$page" | head -3 | cat -A)"
fi
if command -v man >/dev/null; then
  text=$(MANWIDTH=200 LC_ALL=C.UTF-8 man -l "$page" 2>&1)
  grep -q '_NET_WM_CM_Sscreen)' <<<"$text" || fail "the manual names the selection as: $(grep -o '_NET_WM_CM_S[^ ]*' <<<"$text")"
  grep -q 'velmorin - analog desktop clock on a BMP, PNG or SVG dial picture' <<<"$text" ||
    fail "the manual's NAME line: $(grep -m1 'velmorin - ' <<<"$text")"
  description=$(sed -n '/^DESCRIPTION/,/^OPTIONS/p' <<<"$text")
  grep -q 'written when the clock ends' <<<"$description" &&
    fail "DESCRIPTION says the settings are written when the clock ends; they are written whenever one changes"
  grep -q 'written whenever one of them changes' <<<"$description" ||
    fail "DESCRIPTION does not say when the settings are written"
else
  echo "SKIP the rendered manual: man is not installed"
fi
[ "$status" -eq 0 ] && echo "PASS the desktop entry, the AppStream data and the manual"
exit "$status"
