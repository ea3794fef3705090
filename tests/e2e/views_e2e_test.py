"""End-to-end runs of the glass's views and of the saved picture, judged by screenshots of the
demo panel with the simulator behind its port: the trend view's lines against its grid, its
gaps and its step, the window length, its history across a lost port, stepping through the
views, and P writing the window.

Usage: views_e2e_test.py CASE   (the test registration runs each case as its own test)
"""

import glob
import os
import sys
import tempfile
import time

from panel_e2e_test import close_and_expect, connect_with, wait_for_start
from ports_e2e_test import PortTreeRun, hang_up, instrument_back_under_the_same_name
from panel_harness import CONNECT_KEY, READOUT_AREA, WINDOW_SIZE, PanelRun, check, fitted, magick, run_cases, wait_until

# The chart's plot area in window pixels (right and bottom excluded) and its colours.
CHART = (232, 102, 672, 363)
GRID = (55, 80, 68)
CHANNEL_COLOURS = [(255, 200, 40), (70, 190, 255), (255, 90, 170), (110, 250, 110)]
WINDOW_LABEL_AREA = (560, 80, 676, 100)  # "10 s", "1 min"... at the chart's top right
NOTICE_AREA = (180, 379, 680, 394)

VALUES = "0.53,2.10,1.15,-0.53"  # the axis: -1 V to 3 V, a grid line a volt


def near(colour, wanted, tolerance=40):
    return all(abs(a - b) <= tolerance for a, b in zip(colour, wanted))


def rows_of(shot, x, colour, tolerance=40):
    return [y for y in range(CHART[1], CHART[3]) if near(shot.pixel(x, y), colour, tolerance)]


def grid_rows(shot):
    """The horizontal grid lines: rows that show the grid colour across most of the chart."""
    columns = range(CHART[0] + 3, CHART[2] - 3, 7)
    found = []
    for y in range(CHART[1], CHART[3]):
        hits = sum(1 for x in columns if near(shot.pixel(x, y), GRID, 6))
        if hits * 2 > len(columns):
            found.append(y)
    return found


def trend_shown(shot):
    return len(grid_rows(shot)) >= 3


def row_of_volts(grid, volts, low=-1):
    """Where volts lies by the grid lines, which stand one volt apart from `low` up."""
    bottom = grid[-1]
    spacing = (grid[-1] - grid[0]) / (len(grid) - 1)
    return bottom - (volts - low) * spacing


def channel_columns(shot, channel):
    """For each chart column, the rows where the channel's colour shows."""
    return {x: rows_of(shot, x, CHANNEL_COLOURS[channel]) for x in range(CHART[0], CHART[2])}


def runs_without(columns, first, last):
    """Lengths of the runs of empty columns strictly between the first and last column with
    rows."""
    filled = [x for x in range(first, last + 1) if columns[x]]
    if not filled:
        return []
    gaps, previous = [], filled[0]
    for x in filled[1:]:
        if x - previous > 1:
            gaps.append((previous + 1, x - previous - 1))
        previous = x
    return gaps


def open_trend(run):
    shown = connect_with(run, CONNECT_KEY)
    run.press_keys("Right")
    shot = run.wait_for_screen("the trend view", trend_shown)
    check(not shot.same(shown, READOUT_AREA), "the readout stayed")
    return shown, shot


def trend_draws_the_readings_with_steps_and_gaps():
    run = PanelRun(VALUES)
    try:
        wait_for_start(run)
        _, ten_seconds = open_trend(run)
        # Down: a longer window, named at the top right; Up: back; Down again for 1 min.
        run.press_keys("Down")
        minute = run.wait_for_screen("the 1 min window", lambda shot: not shot.same(ten_seconds, WINDOW_LABEL_AREA))
        run.press_keys("Up")
        run.wait_for_screen("the 10 s window", lambda shot: shot.same(ten_seconds, WINDOW_LABEL_AREA))
        run.press_keys("Down")
        run.wait_for_screen("the 1 min window again", lambda shot: shot.same(minute, WINDOW_LABEL_AREA))

        time.sleep(3)
        run.simulator.command("values 1.53,2.10,1.15,-0.53")  # C1 steps up a volt
        time.sleep(2)
        run.simulator.command("bad C")  # C3 says "ERR"
        time.sleep(2.5)
        run.simulator.command("bad none")
        time.sleep(2)
        run.simulator.command("hold")  # the instrument falls silent
        time.sleep(5)
        run.simulator.command("resume")
        time.sleep(2.5)
        shot = run.screenshot()

        grid = grid_rows(shot)
        check(len(grid) == 5, "expected the grid lines of -1 V to 3 V, found rows %s" % grid)
        c1, c2, c3, c4 = (channel_columns(shot, channel) for channel in range(4))
        drawn = [x for x in c2 if c2[x]]
        check(len(drawn) > 50, "C2 is drawn in %d columns only" % len(drawn))
        first, last = drawn[0], drawn[-1]
        check(last >= CHART[2] - 4, "the newest reading is not at the right edge (%d)" % last)

        # Constant channels: one row each, where the grid puts their value.
        for columns, volts, name in [(c2, 2.10, "C2 at 2.10 V"), (c4, -0.53, "C4 at -0.53 V")]:
            rows = {y for x in columns for y in columns[x]}
            expected = row_of_volts(grid, volts)
            check(rows and all(abs(y - expected) <= 1 for y in rows),
                  "%s is drawn on rows %s, not at %.1f" % (name, sorted(rows), expected))

        # The step: 0.53 V, then 1.53 V, and a column that goes from one to the other.
        low, high = row_of_volts(grid, 0.53), row_of_volts(grid, 1.53)
        at_low = [x for x in c1 if any(abs(y - low) <= 1 for y in c1[x])]
        at_high = [x for x in c1 if any(abs(y - high) <= 1 for y in c1[x])]
        check(at_low and at_high and max(at_low) <= min(at_high),
              "C1 does not step from 0.53 V to 1.53 V (%s / %s)" % (at_low[-3:], at_high[:3]))
        # The join: a vertical line in one column, or a steep one over the columns between the
        # last at 0.53 V and the first at 1.53 V; either way no row between them is left out.
        joined = {y for x in range(max(at_low), min(at_high) + 1) for y in c1[x]}
        missing = [y for y in range(int(high) + 2, int(low) - 1) if not joined & {y - 1, y, y + 1}]
        check(not missing, "the step is not joined: no C1 at rows %s" % missing[:10])

        # Gaps: C3 stops while C1 goes on (its "ERR" spell), and all stop while the instrument
        # is silent.
        c3_gaps = [(x, n) for x, n in runs_without(c3, first, last) if n >= 10]
        check(c3_gaps, "C3 has no gap for its ERR lines")
        gap_start, gap_length = c3_gaps[0]
        check(all(c1[x] for x in range(gap_start, gap_start + gap_length, 3)),
              "C1 stopped during C3's ERR spell")
        silent = [(x, n) for x, n in runs_without(c2, first, last) if n >= 15]
        check(silent and silent[-1][0] > gap_start, "no gap for the silent spell: %s" % silent)
        x, n = silent[-1]
        check(not any(c1[i] or c3[i] or c4[i] for i in range(x + 2, x + n - 2)),
              "a channel is drawn in the silent spell")
        close_and_expect(run, closed_lines=1)
    finally:
        run.close()


def lost_port_that_comes_back_keeps_the_history_with_a_gap():
    run = PortTreeRun(VALUES)
    try:
        wait_for_start(run)
        open_trend(run)
        time.sleep(3)
        hang_up(run)
        time.sleep(3)
        instrument_back_under_the_same_name(run, VALUES)
        run.stdout.wait_for_count(run.connect_line(), 2)
        time.sleep(3)
        shot = run.wait_for_screen("the trend view after the port came back", trend_shown)
        c2 = channel_columns(shot, 1)
        drawn = [x for x in c2 if c2[x]]
        check(drawn and drawn[-1] >= CHART[2] - 4, "the readings after the return are not drawn")
        gaps = [(x, n) for x, n in runs_without(c2, drawn[0], drawn[-1]) if n >= 40]
        check(len(gaps) == 1, "expected the one gap of the lost port between readings, found %s" % gaps)
        check(gaps[0][0] - drawn[0] >= 40, "the readings before the loss were not kept")
        close_and_expect(run, closed_lines=2)
    finally:
        run.close()


def left_and_right_step_through_the_views_only_with_a_port_open():
    run = PanelRun(VALUES)
    try:
        status = wait_for_start(run)
        readout, trend = open_trend(run)
        run.press_keys("Left")
        back = run.wait_for_screen("the readout again", lambda shot: shot.same(readout, READOUT_AREA))
        check(not trend_shown(back), "the chart stays under the readout")
        # Left from the first view wraps to the last; Right comes back.
        run.press_keys("Left")
        lines = run.wait_for_screen("the last view", lambda shot: not shot.same(readout, READOUT_AREA))
        check(not trend_shown(lines), "Left from the readout shows the trend, not the lines")
        run.press_keys("Right")
        run.wait_for_screen("the readout after wrapping", lambda shot: shot.same(readout, READOUT_AREA))
        # To the trend, then the port closed: the keys no longer step views, and the next
        # connect starts from the readout.
        run.press_keys("Right")
        run.wait_for_screen("the trend view", trend_shown)
        run.press_keys("Escape")
        closed = run.wait_for_screen("the status line", lambda shot: shot.same(status, READOUT_AREA))
        run.press_keys("Right")
        run.press_keys("Left")
        time.sleep(1)
        check(run.screenshot().same(closed, READOUT_AREA), "a view key changed the display with no port open")
        connect_with(run, CONNECT_KEY)
        check(run.wait_for_steady_readout().same(readout, READOUT_AREA), "the connect did not start on the readout")
        close_and_expect(run, closed_lines=2)
    finally:
        run.close()


def saved_picture_is_the_window():
    folder = tempfile.mkdtemp(prefix="tqr350-pictures-")
    blocked = os.path.join(folder, "a-file")
    open(blocked, "w").close()
    run = PanelRun(VALUES, panel_arguments=["--pictures", folder])
    try:
        wait_for_start(run)
        readout = connect_with(run, CONNECT_KEY)
        run.press_keys("p")
        prefix = ("Picture saved to " + folder + os.sep + "tqr350-").encode()
        saved = lambda: [l for l in run.stdout.snapshot() if l.startswith(prefix)]
        path = wait_until("the console line", saved)[0][len("Picture saved to "):].decode()
        run.wait_for_screen("the notice on the glass", lambda shot: not shot.same(readout, NOTICE_AREA))
        check(path.endswith(".png") and len(os.path.basename(path)) == len("tqr350-20261216-033000.png"),
              "unexpected picture name " + path)
        picture = magick([path])
        check((picture.width, picture.height) == (readout.width, readout.height), "the picture has another size")
        check(picture.differing_pixels(readout, (0, 0, readout.width, readout.height)) == 0,
              "the picture differs from the screenshot")
        # Again within the second, and with the display off: never over the first file.
        run.press_keys("d")
        run.press_keys("p")
        run.press_keys("p")
        wait_until("three pictures", lambda: len(saved()) == 3)
        check(len(set(saved())) == 3 and len(glob.glob(os.path.join(folder, "tqr350-*.png"))) == 3,
              "a picture replaced another: %s" % saved())
        close_and_expect(run, closed_lines=1)
    finally:
        run.close()

    # A folder that cannot be: one line that says why, and the panel goes on.
    run = PanelRun(VALUES, panel_arguments=["--pictures", os.path.join(blocked, "sub")])
    try:
        wait_for_start(run)
        connect_with(run, CONNECT_KEY)
        run.press_keys("p")
        errors = wait_until("the error line", lambda: [l for l in run.stdout.snapshot() if b"Picture not saved" in l])
        check(len(errors) == 1 and errors[0].startswith(b"Error: Picture not saved to " + blocked.encode()),
              "unexpected error lines: %s" % errors)
        run.wait_for_steady_readout()
        close_and_expect(run, closed_lines=1)
    finally:
        run.close()
        for name in glob.glob(os.path.join(folder, "*")):
            os.remove(name)
        os.rmdir(folder)


def constant_channels_are_straight_lines_at_any_scale():
    """Four constant channels (two of them below zero): each one's line takes the same rows in
    every column it is drawn in, in the window's own size and resized larger, at twice the
    size and at an uneven scale; no column sticks out where a reading came."""
    run = PanelRun("0.53,-1.15,-0.50,2.10", screen=(2560, 1600))
    try:
        wait_for_start(run)
        open_trend(run)
        time.sleep(3)  # readings across a good part of the 10 s window
        # Growing only: a frame of the size before cannot pass for one of the next.
        for size in [WINDOW_SIZE, (1300, 946), (2 * WINDOW_SIZE[0], 2 * WINDOW_SIZE[1])]:
            if size != WINDOW_SIZE:
                run.resize(*size)
            # Drawn at the new scale once the panel's light lower part shows where it now lies.
            scaled = lambda shot: all(near(shot.pixel(*fitted(p, size)), run.art.bare.pixel(*p), 30)
                                      for p in [(700, 580), (414, 590)])
            shot = run.wait_for_screen("the trend at %dx%d" % size, scaled, size=size)
            left, top = fitted(CHART[:2], size)
            right, bottom = fitted((CHART[2] - 1, CHART[3] - 1), size)
            for channel in range(4):
                columns = {x: tuple(y for y in range(top, bottom + 1)
                                    if near(shot.pixel(x, y), CHANNEL_COLOURS[channel], 30))
                           for x in range(left, right + 1)}
                drawn = {x: rows for x, rows in columns.items() if rows}
                shapes = sorted(set(drawn.values()), key=lambda rows: -list(drawn.values()).count(rows))
                check(len(drawn) > 100, "at %dx%d C%d is drawn in %d columns only" % (size + (channel + 1, len(drawn))))
                check(len(shapes) == 1 and len(shapes[0]) <= 2,
                      "at %dx%d C%d is not one straight line: rows %s, also %s at columns %s" % (
                          size + (channel + 1, shapes[0], shapes[1:4],
                                  [x for x, rows in drawn.items() if rows != shapes[0]][:12])))
        close_and_expect(run, closed_lines=1)
    finally:
        run.close()


CASES = {
    "constant_channels_are_straight_lines_at_any_scale": constant_channels_are_straight_lines_at_any_scale,
    "lost_port_that_comes_back_keeps_the_history_with_a_gap": lost_port_that_comes_back_keeps_the_history_with_a_gap,
    "trend_draws_the_readings_with_steps_and_gaps": trend_draws_the_readings_with_steps_and_gaps,
    "left_and_right_step_through_the_views_only_with_a_port_open":
        left_and_right_step_through_the_views_only_with_a_port_open,
    "saved_picture_is_the_window": saved_picture_is_the_window,
}

if __name__ == "__main__":
    sys.exit(run_cases(CASES, sys.argv))
