"""End-to-end runs of the trend as a bench user reads it and of the alarm, judged by screenshots
of the demo panel with the simulator behind its port: a small swing beside a large value in the
shared axis and in lanes, a hidden channel, the cursor under the pointer, the ALARM grille while
a limit is crossed, and E saving the statistics.

Usage: trend_e2e_test.py CASE   (the test registration runs each case as its own test)
"""

import os
import shutil
import sys
import tempfile
import threading
import time

from panel_e2e_test import close_and_expect, connect_with, wait_for_start
from panel_harness import CONNECT_KEY, PanelRun, check, run_cases, wait_for_lines, wait_until
from views_e2e_test import CHANNEL_COLOURS, CHART, near, open_trend

# Columns clear of the lanes' names at the chart's left.
PLOT_COLUMNS = range(CHART[0] + 40, CHART[2] - 2)
CURSOR_COLOUR = (186, 191, 188)  # the cursor's light line blended over the dark glass
# Centres of holes of the ALARM grille, and the grille's dark holes as the picture has them.
GRILLE_HOLES = [(56, 108), (88, 108), (64, 124.5), (120, 372)]


def channel_rows(shot, channel):
    """Every chart row where the channel's colour shows, in any plot column."""
    rows = set()
    for x in PLOT_COLUMNS:
        for y in range(CHART[1], CHART[3]):
            if near(shot.pixel(x, y), CHANNEL_COLOURS[channel], 30):
                rows.add(y)
    return rows


class Swing:
    """C1 going between two values a hundredth apart, the other channels steady."""

    def __init__(self, simulator, values=("1.00,2.10,1.15,12.00", "1.01,2.10,1.15,12.00")):
        self.simulator, self.values = simulator, values
        self.ending = threading.Event()
        self.thread = threading.Thread(target=self._run, daemon=True)
        self.thread.start()

    def _run(self):
        turn = 0
        while not self.ending.wait(0.15):
            self.simulator.command("values " + self.values[turn % 2])
            turn += 1

    def stop(self):
        self.ending.set()
        self.thread.join()


def lanes_and_hidden_channels_scale_to_the_channels_shown():
    """C1 swings by 0.01 V near 1 V beside C4 at 12 V: on the shared axis its line takes one or
    two rows; with C4 hidden the axis follows C1 to C3 and C1 lies much higher; in lanes its
    swing spans many rows. A hidden channel draws nothing."""
    run = PanelRun("1.00,2.10,1.15,12.00")
    swing = None
    try:
        wait_for_start(run)
        open_trend(run)
        swing = Swing(run.simulator)
        shared = run.wait_for_screen("C1 and C4 on the shared axis",
                                     lambda shot: len(channel_rows(shot, 0)) > 0 and len(channel_rows(shot, 3)) > 0)
        time.sleep(1.5)  # several swings in the chart
        shared = run.screenshot()
        rows = channel_rows(shared, 0)
        check(1 <= len(rows) <= 2, "on the shared axis C1's swing takes rows %s" % sorted(rows))

        run.press_keys("4")
        hidden = run.wait_for_screen("C4 hidden", lambda shot: not channel_rows(shot, 3))
        hidden = run.wait_for_screen("the axis of C1 to C3",
                                     lambda shot: channel_rows(shot, 0) and min(channel_rows(shot, 0)) < min(rows) - 20)
        check(not channel_rows(hidden, 3), "hidden C4 is drawn")

        run.press_keys("4", "l")
        lanes = run.wait_for_screen("lanes with C4 back",
                                    lambda shot: channel_rows(shot, 3) and len(channel_rows(shot, 0)) >= 5)
        check(len(channel_rows(lanes, 0)) >= 5, "in lanes C1's swing takes rows %s" % sorted(channel_rows(lanes, 0)))
        swing.stop()
        swing = None
        close_and_expect(run, closed_lines=1)
    finally:
        if swing:
            swing.stop()
        run.close()


def cursor_rows(shot, x):
    return [y for y in range(CHART[1], CHART[3]) if near(shot.pixel(x, y), CURSOR_COLOUR, 30)]


def cursor_follows_the_pointer_and_leaves_with_it():
    """The pointer over the chart draws the cursor's line in its column; the pointer off the
    chart, or out of the window, takes it away."""
    run = PanelRun("0.53,2.10,1.15,-0.53")
    try:
        wait_for_start(run)
        open_trend(run)
        at = (455, 300)
        run._xdotool("mousemove", "--window", run.window, str(at[0]), str(at[1]))
        shot = run.wait_for_screen("the cursor", lambda shot: len(cursor_rows(shot, at[0])) > 200)
        check(len(cursor_rows(shot, at[0] + 30)) < 50, "the cursor's line is not in the pointer's column")
        run._xdotool("mousemove", "--window", run.window, "720", "500")
        run.wait_for_screen("the cursor gone off the chart", lambda shot: len(cursor_rows(shot, at[0])) < 50)
        run._xdotool("mousemove", "--window", run.window, str(at[0]), str(at[1]))
        run.wait_for_screen("the cursor back", lambda shot: len(cursor_rows(shot, at[0])) > 200)
        run._xdotool("mousemove", "1100", "900")  # out of the window, which lies at the screen's corner
        run.wait_for_screen("the cursor gone with the pointer", lambda shot: len(cursor_rows(shot, at[0])) < 50)
        close_and_expect(run, closed_lines=1)
    finally:
        run.close()


def grille_lit(shot):
    return all(shot.pixel(int(x), int(y))[0] > 200 and shot.pixel(int(x), int(y))[1] < 130 for x, y in GRILLE_HOLES)


def grille_dark(shot):
    return all(near(shot.pixel(int(x), int(y)), (64, 66, 72), 40) for x, y in GRILLE_HOLES)


def alarm_grille_glows_while_a_limit_is_crossed_and_e_saves_the_statistics():
    """C1's band is 0..1 V: the grille is dark while C1 is within, red while it is above, dark
    once it is back. E then writes the statistics as CSV into the pictures' folder."""
    folder = tempfile.mkdtemp(prefix="tqr350-statistics-")
    run = PanelRun("0.53,2.10,1.15,-0.53", ["--limit", "C1=0:1", "--pictures", folder])
    try:
        wait_for_start(run)
        shown = connect_with(run, CONNECT_KEY)
        check(grille_dark(shown), "the grille is lit while every channel is within its band")
        run.simulator.command("values 1.53,2.10,1.15,-0.53")
        run.stdout.wait_for(b"C1 above 1.00 V: 1.53 V")
        run.wait_for_screen("the grille lit", grille_lit)
        run.simulator.command("values 0.53,2.10,1.15,-0.53")
        run.stdout.wait_for(b"C1 back within 0.00..1.00 V")
        run.wait_for_screen("the grille dark again", grille_dark)

        run.press_keys("e")
        prefix = b"Statistics saved to "
        line = wait_until("the statistics' line", lambda: [l for l in run.stdout.snapshot() if l.startswith(prefix)])[0]
        path = line[len(prefix):].decode()
        check(os.path.dirname(path) == folder and os.path.basename(path).startswith("tqr350-statistics-")
              and path.endswith(".csv"), "saved as " + path)
        rows = {row.split(b",")[0]: row.split(b",")[1:]
                for row in wait_for_lines("the statistics file", path, 8, b"statistic,C1,C2,C3,C4\n")}
        check(rows[b"MIN"][0] == b"0.53" and rows[b"MAX"][0] == b"1.53", "C1's figures: %r" % rows)
        check(rows[b"MIN"][1] == rows[b"MAX"][1] == b"2.10", "C2's figures: %r" % rows)
        check(int(rows[b"OUT"][0]) >= 1 and rows[b"OUT"][1] == b"-", "the counts outside: %r" % rows)
        check(rows[b"NOW"] == [b"in", b"-", b"-", b"-"], "the limit state: %r" % rows)
        close_and_expect(run, closed_lines=1)
    finally:
        run.close()
        shutil.rmtree(folder, ignore_errors=True)


CASES = {
    "lanes_and_hidden_channels_scale_to_the_channels_shown": lanes_and_hidden_channels_scale_to_the_channels_shown,
    "cursor_follows_the_pointer_and_leaves_with_it": cursor_follows_the_pointer_and_leaves_with_it,
    "alarm_grille_glows_while_a_limit_is_crossed_and_e_saves_the_statistics":
        alarm_grille_glows_while_a_limit_is_crossed_and_e_saves_the_statistics,
}

if __name__ == "__main__":
    sys.exit(run_cases(CASES, sys.argv))
