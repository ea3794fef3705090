#!/usr/bin/env bash
# The real binary's command line and its start without a display: --version, --help and a
# refused argument print and end before any port or window is touched; with no display the
# panel says so and ends with status 1 instead of aborting.
# Usage: command_line_test.sh PANEL_BINARY VERSION [PANEL_PROGRAM]
set -euo pipefail
binary="$1" version="$2" panel_program="${3:-}"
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

# A refusal is its reason and one line that points to --help, never the usage: that would
# push the reason off the screen.
#   name            arguments           reason
for case in "unknown --verbose|unknown argument '--verbose'" \
            "stray version|unknown argument 'version'" \
            "extra --version --help|--version takes no other argument" \
            "record --record|--record needs a file name"; do
  IFS='|' read -r words reason <<<"$case"
  read -r name arguments <<<"$words"
  # shellcheck disable=SC2086  # one word per argument
  run "$name" $arguments
  [[ $STATUS -eq 2 && -z "$OUT" && "$ERR" == "Error: $reason"$'\n'"Try 'tqr350 --help' for more information." ]] ||
    fail "$name ($arguments): status $STATUS, out <<$OUT>>, err <<$ERR>>"
done
if [[ -n "$panel_program" ]]; then
  binary="$panel_program" run panel --verbose
  [[ $STATUS -eq 2 && -z "$OUT" &&
     "$ERR" == "Error: unknown argument '--verbose'"$'\n'"Try 'tqr350-panel --help' for more information." ]] ||
    fail "the panel program's refusal: status $STATUS, out <<$OUT>>, err <<$ERR>>"
fi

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
