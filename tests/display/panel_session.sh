# Helpers for tests that run the real front panel binary on the test display (DISPLAY).
# Source it; every function fails the test with a message through `fail`.

display_tests_dir="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
window_title="Veltrane Labs | TQR350"

fail() {
  echo "FAIL: $*" >&2
  exit 1
}

# copy_assets SOURCE_DIR WORK_DIR: the panel's medias/ and fonts/ in a working directory.
copy_assets() {
  cp -r "$1/medias" "$1/fonts" "$2/"
}

# start_panel BINARY WORK_DIR: runs the panel from WORK_DIR, its console in WORK_DIR/stdout
# and WORK_DIR/stderr; sets PANEL_PID.
start_panel() {
  PANEL_BINARY=$(realpath "$1") PANEL_DIR="$2" PANEL_RETRIED=0
  launch_panel
}

launch_panel() {
  (cd "$PANEL_DIR" && exec "$PANEL_BINARY" >"$PANEL_DIR/stdout" 2>"$PANEL_DIR/stderr") &
  PANEL_PID=$!
}

# retry_if_display_refused: the window library aborts when its own connection to the display is
# refused, as a busy X server does now and then, even after the panel's check found the display.
# Such a start of the panel, which has ended, is tried once more; false for any other end.
retry_if_display_refused() {
  ((PANEL_RETRIED == 0)) && grep -q "Failed to open X11 display" "$PANEL_DIR/stderr" || return 1
  PANEL_RETRIED=1
  echo "retrying the start: the window library could not open the display $DISPLAY" >&2
  launch_panel
}

# wait_for_window: finds the panel's window once it is on screen, checks that it lies wholly on
# the screen where the panel opened it, moves it to the screen's top-left corner and sets
# PANEL_WINDOW.
wait_for_window() {
  local waited=0
  until PANEL_WINDOW=$(xdotool search --onlyvisible --name "^${window_title//|/\\|}\$" 2>/dev/null | head -n 1) &&
      [[ -n "$PANEL_WINDOW" ]]; do
    kill -0 "$PANEL_PID" 2>/dev/null || retry_if_display_refused ||
      fail "the panel ended before its window appeared: $(cat "$PANEL_DIR/stderr")"
    ((waited++ < 600)) || fail "no window titled \"$window_title\" appeared"
    sleep 0.1
  done
  local tries=0 place
  until place=$(window_place) && window_wholly_on_screen $place; do
    ((tries++ < 50)) || fail "the window opened at (x y width height) $place, not wholly on the $(xdotool getdisplaygeometry | tr ' ' x) screen"
    sleep 0.1
  done
  xdotool windowmove --sync "$PANEL_WINDOW" 0 0 >/dev/null 2>&1 || xdotool windowmove "$PANEL_WINDOW" 0 0
}

# window_place: "X Y WIDTH HEIGHT" of the panel's window on the screen.
window_place() {
  xwininfo -id "$PANEL_WINDOW" | awk '/Absolute upper-left X:/ {x=$4} /Absolute upper-left Y:/ {y=$4}
    /Width:/ {w=$2} /Height:/ {h=$2} END {print x, y, w, h}'
}

# window_wholly_on_screen X Y WIDTH HEIGHT
window_wholly_on_screen() {
  local screen_width screen_height
  read -r screen_width screen_height < <(xdotool getdisplaygeometry)
  (($1 >= 0 && $2 >= 0 && $1 + $3 <= screen_width && $2 + $4 <= screen_height))
}

# wait_for_exit [SECONDS]: waits for the panel to end; sets PANEL_STATUS.
wait_for_exit() {
  local limit=${1:-30} waited=0
  while kill -0 "$PANEL_PID" 2>/dev/null; do
    ((waited++ < limit * 10)) || { kill -9 "$PANEL_PID"; fail "the panel did not end within ${limit}s"; }
    sleep 0.1
  done
  PANEL_STATUS=0
  wait "$PANEL_PID" || PANEL_STATUS=$?
  if ((PANEL_STATUS != 0)) && retry_if_display_refused; then
    wait_for_exit "$limit"
  fi
}

# close_panel: asks the window to close as a window manager does, then waits for the exit.
close_panel() {
  python3 "$display_tests_dir/../tools/close_window.py" "$PANEL_WINDOW" || fail "could not send the close request"
  wait_for_exit 30
}

# screenshot FILE: the panel window's client area as a PNG.
screenshot() {
  import -window "$PANEL_WINDOW" "$1"
}

# region_differs A B GEOMETRY: true when the two pictures differ inside WxH+X+Y.
region_differs() {
  local a b pixels
  a=$(mktemp --suffix=.png) b=$(mktemp --suffix=.png)
  convert "$1" -crop "$3" +repage "$a"
  convert "$2" -crop "$3" +repage "$b"
  pixels=$(compare -metric AE -fuzz 3% "$a" "$b" null: 2>&1 || true)
  rm -f "$a" "$b"
  [[ "${pixels%% *}" != "0" ]]
}
