"""End-to-end runs of the panel's window as a desktop sees it: resized, the picture keeps its
aspect ratio between black bars and a press on a drawn key acts; the window has an icon and
the class tqr350.

Usage: window_fit_e2e_test.py CASE   (the test registration runs each case as its own test)
"""

import subprocess
import sys

from panel_e2e_test import wait_for_start
from panel_harness import CONNECT_KEY, DISCONNECT_KEY, WAIT, WINDOW_SIZE, PanelRun, check, fitted, run_cases

VALUES = "0.53,2.10,1.15,-0.59"
# The red ring of the CH1 jack: its centre and a box around it that holds no other red.
JACK_CENTRE = (564, 489)
JACK_REACH = 24
# Panel areas that nothing is drawn over (left, top, right, bottom): the header left of the
# buttons, and the keys and jacks below the display.
BARE_AREAS = [(0, 0, 580, 66), (0, 430, WINDOW_SIZE[0], WINDOW_SIZE[1])]


def red_box(shot, centre, reach):
    """Width and height of the red pixels' bounding box within reach of centre."""
    xs, ys = [], []
    for y in range(centre[1] - reach, centre[1] + reach + 1):
        for x in range(centre[0] - reach, centre[0] + reach + 1):
            r, g, b = shot.pixel(x, y)
            if r > 150 and g < 80 and b < 80:
                xs.append(x)
                ys.append(y)
    check(xs, "no red jack near %s" % (centre,))
    return max(xs) - min(xs) + 1, max(ys) - min(ys) + 1


def jack_shape(shot, size):
    scale = min(size[0] / WINDOW_SIZE[0], size[1] / WINDOW_SIZE[1])
    width, height = red_box(shot, fitted(JACK_CENTRE, size), int(JACK_REACH * scale))
    return width / height


def bars_are_black(shot, size):
    """The columns left and right of the picture, or the rows above and below, are black."""
    left, top = fitted((0, 0), size)
    right, bottom = fitted((WINDOW_SIZE[0] - 1, WINDOW_SIZE[1] - 1), size)
    bars = [(0, 0, left - 1, size[1]), (right + 2, 0, size[0], size[1]), (0, 0, size[0], top - 1),
            (0, bottom + 2, size[0], size[1])]
    for x0, y0, x1, y1 in bars:
        for y in range(y0, y1, 7):
            for x in range(x0, x1, 7):
                if shot.pixel(x, y) != (0, 0, 0):
                    return False
    return True


def resized_window_keeps_the_aspect_and_presses_land():
    """Wider, then taller than the picture at its own scale: the picture is drawn unscaled
    between black bars, pixel for pixel; at an uneven size the round jack stays as round as it
    is drawn; clicks on the CONNECT and DISCONNECT keys drawn act each time."""
    run = PanelRun(VALUES, screen=(2560, 1600))
    try:
        unscaled = wait_for_start(run)
        round_as_drawn = jack_shape(unscaled, WINDOW_SIZE)
        for count, size in enumerate([(WINDOW_SIZE[0] + 400, WINDOW_SIZE[1]), (WINDOW_SIZE[0], WINDOW_SIZE[1] + 400),
                                      (2000, 900)], start=1):
            run.resize(*size)
            shot = run.wait_for_screen("the picture fitted to %dx%d" % size,
                                       lambda shot: bars_are_black(shot, size), size=size)
            if size[0] == WINDOW_SIZE[0] or size[1] == WINDOW_SIZE[1]:
                left, top = fitted((0, 0), size)
                moved = run.art.with_green
                for x0, y0, x1, y1 in BARE_AREAS:
                    for y in range(y0, y1):
                        for x in range(x0, x1, 3):
                            check(shot.pixel(left + x, top + y) == moved.pixel(x, y),
                                  "at %dx%d the picture differs at panel pixel (%d, %d)" % (size + (x, y)))
            shape = jack_shape(shot, size)
            check(abs(shape - round_as_drawn) < 0.1,
                  "at %dx%d the jack is %.2f times as wide as high, drawn %.2f" % (size + (shape, round_as_drawn)))
            run.click(fitted(CONNECT_KEY, size))
            run.stdout.wait_for_count(run.connect_line(), count)
            run.click(fitted(DISCONNECT_KEY, size))
            run.stdout.wait_for_count(run.closed_line(), count)
    finally:
        run.close()


def window_has_its_class_and_icon():
    """WM_CLASS is tqr350 (the desktop entry's StartupWMClass), _NET_WM_ICON the 64 px icon."""
    run = PanelRun(VALUES)
    try:
        wait_for_start(run)
        result = subprocess.run(["xprop", "-id", run.window, "WM_CLASS", "_NET_WM_ICON"], stdout=subprocess.PIPE,
                                stderr=subprocess.PIPE, env=run.environment, timeout=WAIT)
        said = result.stdout.decode(errors="replace")
        check(result.returncode == 0, "xprop failed: %s" % result.stderr.decode(errors="replace"))
        check('WM_CLASS(STRING) = "tqr350", "tqr350"' in said, "WM_CLASS: %s" % said.splitlines()[:1])
        check("Icon (64 x 64)" in said, "no 64 x 64 _NET_WM_ICON: %s" % said[:300])
    finally:
        run.close()


CASES = {case.__name__: case for case in [resized_window_keeps_the_aspect_and_presses_land,
                                          window_has_its_class_and_icon]}

if __name__ == "__main__":
    sys.exit(run_cases(CASES, sys.argv))
