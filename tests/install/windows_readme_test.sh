#!/usr/bin/env bash
# The Windows zip's README.txt against the program's --help: every option it names is one that
# --help describes, so a misspelt or removed option fails this test.
# Usage: windows_readme_test.sh PANEL_BINARY WINDOWS_README
set -euo pipefail
binary="$1" readme="$2"
fail() { echo "FAIL: $*" >&2; exit 1; }
source "$(dirname "$0")/help_options.sh"

# The options --help describes: its lines that begin with an option.
described=$(env -u DISPLAY "$binary" --help | described_in_help || true)
named=$(options_in <"$readme" || true)
[[ -n "$described" ]] || fail "no option found in --help"
[[ -n "$named" ]] || fail "no option found in $readme"
unknown=$(comm -13 <(echo "$described") <(echo "$named"))
[[ -z "$unknown" ]] || fail "$readme names options that --help does not describe: $(echo $unknown)"
echo "windows readme: ok ($(wc -l <<<"$named") options)"
