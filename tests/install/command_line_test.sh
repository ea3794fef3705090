#!/usr/bin/env bash
# The real binary's command line and its start without a display: --version, --help and a
# refused argument print and end before any port or window is touched; with no display the
# panel says so and ends with status 1 instead of aborting.
# The manual page names the same options as --help.
# Usage: command_line_test.sh PANEL_BINARY VERSION MANUAL_PAGE_SOURCE
set -euo pipefail
binary="$1" version="$2" manual="$3"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
fail() { echo "FAIL: $*" >&2; exit 1; }

# run NAME ARGS...: runs the binary without a display; sets STATUS, OUT and ERR.
run() {
  local name="$1"; shift
  STATUS=0
  (cd "$work" && exec env -u DISPLAY -u WAYLAND_DISPLAY timeout 60 "$binary" "$@" >"$work/$name.out" 2>"$work/$name.err") ||
    STATUS=$?
  OUT=$(cat "$work/$name.out") ERR=$(cat "$work/$name.err")
}

run version --version
[[ $STATUS -eq 0 && "$OUT" == "tqr350 $version" && -z "$ERR" ]] ||
  fail "--version: status $STATUS, out <<$OUT>>, err <<$ERR>>"

run help --help
[[ $STATUS -eq 0 && "$OUT" == "Usage: tqr350 "* && "$OUT" == *"--version"* && -z "$ERR" ]] ||
  fail "--help: status $STATUS, out <<$OUT>>, err <<$ERR>>"
usage="$OUT"
run short -h
[[ $STATUS -eq 0 && "$OUT" == "$usage" && -z "$ERR" ]] || fail "-h: status $STATUS, out <<$OUT>>, err <<$ERR>>"

help_options=$(grep -o -- '--[a-z][a-z-]*' <<<"$usage" | sort -u)
manual_options=$(sed 's/\\-/-/g' "$manual" | grep -o -- '--[a-z][a-z-]*' | sort -u)
[[ "$help_options" == "$manual_options" ]] ||
  fail "--help and the manual page name other options: $(diff <(echo "$help_options") <(echo "$manual_options") | grep '^[<>]' | tr '\n' ' ')"

#   name            arguments
for case in "unknown --verbose" "stray version" "extra --version --help" "record --record"; do
  read -r name arguments <<<"$case"
  # shellcheck disable=SC2086  # one word per argument
  run "$name" $arguments
  [[ $STATUS -eq 2 && -z "$OUT" && "$ERR" == "tqr350: "*"$usage" ]] ||
    fail "$name ($arguments): status $STATUS, out <<$OUT>>, err <<$ERR>>"
done

# No display: DISPLAY unset, then naming a display that no server answers.
run unset
[[ $STATUS -eq 1 && "$ERR" == *"Error: No display to open the window on: DISPLAY is not set. Start tqr350 from a desktop session." ]] ||
  fail "no DISPLAY: status $STATUS, err <<$ERR>>"
STATUS=0
(cd "$work" && exec env DISPLAY=:65000 timeout 60 "$binary" >"$work/gone.out" 2>"$work/gone.err") || STATUS=$?
ERR=$(cat "$work/gone.err")
[[ $STATUS -eq 1 && "$ERR" == *"Error: Cannot open the display :65000. Start tqr350 from a desktop session, or set DISPLAY to a running X server." ]] ||
  fail "DISPLAY=:65000: status $STATUS, err <<$ERR>>"
ls "$work" | grep -q core && fail "a core file was left"
echo "command line and display checks: ok"
