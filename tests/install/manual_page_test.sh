#!/usr/bin/env bash
# The manual page against the program's --help: the same options, each described under
# OPTIONS and named in the SYNOPSIS, the same environment variables; and the page renders
# without a groff warning. A new option fails this test until the page has it.
# Usage: manual_page_test.sh PANEL_BINARY MANUAL_PAGE_SOURCE
set -euo pipefail
binary="$1" page="$2"
fail() { echo "FAIL: $*" >&2; exit 1; }
source "$(dirname "$0")/help_options.sh"

help=$(env -u DISPLAY "$binary" --help)
# The page's text with groff's escapes for a minus taken out, one section's lines at a time.
plain=$(sed 's/\\-/-/g' "$page")
section() { awk -v name="$1" '/^\.SH /{on = ($0 == ".SH " name)} on' <<<"$plain"; }

help_options=$(described_in_help <<<"$help")
described=$(section OPTIONS | grep -E '^\.(B|BI|BR) -' | options_in)
synopsis=$(section SYNOPSIS | options_in)
[[ -n "$help_options" ]] || fail "no option found in --help"
[[ "$described" == "$help_options" ]] ||
  fail "--help and the manual page's OPTIONS differ:$(diff <(echo "$help_options") <(echo "$described") | grep '^[<>]' | sed 's/^</ only in --help:/; s/^>/ only in the page:/' | tr '\n' ' ')"
[[ "$synopsis" == "$help_options" ]] ||
  fail "the SYNOPSIS lacks or adds options: $(comm -3 <(echo "$help_options") <(echo "$synopsis") | tr -s '\t\n' '  ')"

variables=$(grep -oE '\bTQR350_[A-Z_]+' <<<"$help" | sort -u)
for variable in $variables; do
  section ENVIRONMENT | grep -qx ".B $variable" || fail "ENVIRONMENT does not describe $variable"
done

rendered=$(sed 's/@PROJECT_VERSION@/0/' "$page" | LC_ALL=C.UTF-8 groff -man -ww -z -Tutf8 2>&1) ||
  fail "groff failed: $rendered"
[[ -z "$rendered" ]] || fail "groff warns: $rendered"
echo "manual page: ok"
