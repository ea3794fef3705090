#!/usr/bin/env bash
# Start-up and shutdown of the real front panel binary: the window, the first frame,
# the close request, and start-up failures for each missing or unreadable asset.
# Usage: startup_test.sh PANEL_BINARY SOURCE_DIR (window|assets)
set -euo pipefail
binary="$1" source_dir="$2" scenario="$3"
source "$(dirname "$0")/panel_session.sh"
work=$(mktemp -d)
trap 'kill -9 "${PANEL_PID:-}" 2>/dev/null || true; rm -rf "$work"' EXIT
# The panel's kept choices of this run stay in it, never the user's.
export XDG_CONFIG_HOME="$work/config" XDG_DOCUMENTS_DIR="$work/Documents"

# Runs the panel with all assets until its first frame is on screen, then closes it.
# Leaves the port discovery's console lines in $work/ok/stdout.
run_complete_panel() {
  mkdir -p "$work/ok"
  copy_assets "$source_dir" "$work/ok"
  start_panel "$binary" "$work/ok"
  wait_for_window
}

window_scenario() {
  run_complete_panel
  [[ "$(xdotool getwindowname "$PANEL_WINDOW")" == "$window_title" ]] || fail "wrong window title"
  local size
  size=$(xwininfo -id "$PANEL_WINDOW" | awk '/Width:/ {w=$2} /Height:/ {h=$2} END {print w "x" h}')
  [[ "$size" == "829x603" ]] || fail "client area is $size, not 829x603"

  # The first frame: the panel picture at (0, 0) with the green button picture over it.
  local expected="$work/expected.png" shot="$work/shot.png" button_size
  button_size=$(identify -format '%wx%h' "$source_dir/medias/butt_green_off.png")
  convert "$source_dir/medias/base_white.png" "$source_dir/medias/butt_green_off.png" \
    -geometry +593+30 -composite "$expected"
  local tries=0
  while true; do
    screenshot "$shot"
    if ! region_differs "$shot" "$expected" "${button_size}+593+30" &&
       ! region_differs "$shot" "$expected" "829x180+0+423" &&
       ! region_differs "$shot" "$expected" "829x60+0+0"; then
      break
    fi
    ((tries++ < 50)) || fail "the screen does not show the panel with the green button picture (see $shot)"
    sleep 0.2
  done
  # The off button really covers something: without it the picture differs there.
  region_differs "$source_dir/medias/base_white.png" "$expected" "${button_size}+593+30" ||
    fail "the green button picture does not change the panel where it is drawn"

  # Keys and the mouse wheel over the display button are not presses: nothing changes.
  xdotool mousemove --window "$PANEL_WINDOW" 661 36
  xdotool key --window "$PANEL_WINDOW" a Return space
  xdotool click 4 click 5
  sleep 1
  screenshot "$shot"
  ! region_differs "$shot" "$expected" "829x60+0+0" || fail "a key or wheel event changed the panel (see $shot)"
  # A press there is one: the blue button picture appears (display off).
  xdotool click 1
  tries=0
  until screenshot "$shot" && region_differs "$shot" "$expected" "40x16+641+30"; do
    ((tries++ < 50)) || fail "a press on the display button did not switch the display off"
    sleep 0.2
  done

  local console_before
  console_before=$(cat "$work/ok/stdout")
  close_panel
  [[ $PANEL_STATUS -eq 0 ]] || fail "exit status $PANEL_STATUS after the close request"
  [[ "$(cat "$work/ok/stdout")" == "$console_before" ]] || fail "the panel printed at exit with no port open"
  echo "window: ok"
}

# expect_start_failure NAME "MISSING..." "CORRUPT..." FONT_ERRORS NOT_TRIED ["TRUNCATED..."]
# Runs the panel with the MISSING files removed, the CORRUPT files replaced by junk and the
# TRUNCATED files cut to half their length; expects status 1, FONT_ERRORS "Error loading
# font" lines and nothing else of the program's own beyond the port discovery's lines, and no
# attempt on NOT_TRIED.
expect_start_failure() {
  local name="$1" missing="$2" corrupt="$3" font_errors="$4" not_tried="$5" truncated="${6:-}" dir="$work/$1" file
  mkdir -p "$dir"
  copy_assets "$source_dir" "$dir"
  for file in $missing; do rm "$dir/$file"; done
  for file in $corrupt; do echo "not a picture or a font" >"$dir/$file"; done
  for file in $truncated; do truncate -s "$(($(stat -c %s "$dir/$file") / 2))" "$dir/$file"; done
  start_panel "$binary" "$dir"
  wait_for_exit 60
  [[ $PANEL_STATUS -eq 1 ]] || fail "$name: exit status $PANEL_STATUS, expected 1"
  local expected_stdout
  expected_stdout=$(cat "$work/ok/stdout"; for ((i = 0; i < font_errors; i++)); do echo "Error loading font"; done)
  [[ "$(cat "$dir/stdout")" == "$expected_stdout" ]] ||
    fail "$name: console was <<$(cat "$dir/stdout")>>, expected <<$expected_stdout>>"
  if [[ -n "$not_tried" ]] && grep -q "$not_tried" "$dir/stderr"; then
    fail "$name: $not_tried was tried after an earlier failure"
  fi
  echo "$name: ok"
}

assets_scenario() {
  run_complete_panel
  close_panel
  [[ $PANEL_STATUS -eq 0 ]] || fail "exit status $PANEL_STATUS with every asset present"
  #                    name               missing                                   corrupt                      font errors  not tried
  expect_start_failure panel-missing      "medias/base_white.png"                   ""                           0 ""
  expect_start_failure blue-missing       "medias/butt_blue_off.png"                ""                           0 ""
  expect_start_failure green-missing      "medias/butt_green_off.png"               ""                           0 ""
  expect_start_failure mono-missing       "fonts/DejaVuSansMono.ttf"                ""                           1 ""
  expect_start_failure segment-missing    "fonts/7segment.ttf"                      ""                           1 ""
  expect_start_failure panel-then-green   "medias/base_white.png medias/butt_green_off.png" ""                   0 "butt_green_off"
  expect_start_failure mono-then-segment  "fonts/DejaVuSansMono.ttf fonts/7segment.ttf" ""                      1 "7segment"
  expect_start_failure panel-corrupt      ""                                        "medias/base_white.png"      0 ""
  expect_start_failure segment-corrupt    ""                                        "fonts/7segment.ttf"         1 ""
  # A font cut short may still open, with no glyph to draw: the readout would stay blank.
  expect_start_failure segment-truncated  ""                                        ""                           1 "" "fonts/7segment.ttf"
  expect_start_failure mono-truncated     ""                                        ""                           1 "" "fonts/DejaVuSansMono.ttf"
}

case "$scenario" in
  window) window_scenario ;;
  assets) assets_scenario ;;
  *) fail "unknown scenario $scenario" ;;
esac
