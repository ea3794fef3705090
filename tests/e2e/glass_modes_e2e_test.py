"""End-to-end runs of REL, HOLD, the statistics view and the limit marks, judged by screenshots
of the demo panel with the simulator behind its port: REL's arithmetic is checked against the
readout of the values themselves, HOLD against time, Z against the empty table, and the
recording against the instrument's own values.

Usage: glass_modes_e2e_test.py CASE   (the test registration runs each case as its own test)
"""

import os
import shutil
import sys
import tempfile
import time

from panel_e2e_test import close_and_expect, connect_with, wait_for_start
from panel_harness import CONNECT_KEY, READOUT_AREA, PanelRun, check, run_cases, wait_for_lines

MARKS_AREA = (560, 370, 690, 393)     # "REL", "HOLD" at the glass's lower right
TABLE_AREA = (186, 84, 690, 262)      # the statistics table without the line of its span
C1_MARK_AREA = (525, 95, 600, 160)    # HI/LO beside C1's value
MARK_RED = (255, 90, 70)

VALUES = "0.53,2.10,1.15,-0.53"
DOUBLED = "1.06,4.20,2.30,-1.06"


def settle(run, what, area, predicate=lambda shot: True):
    """A screenshot that two in a row agree on in area and that meets predicate."""
    previous = [None]

    def steady(shot):
        same = previous[0] is not None and shot.same(previous[0], area)
        previous[0] = shot
        return same and predicate(shot)
    return run.wait_for_screen(what, steady)


def reddish_pixels(shot, area):
    return sum(1 for x in range(area[0], area[2]) for y in range(area[1], area[3])
               if all(abs(a - b) <= 50 for a, b in zip(shot.pixel(x, y), MARK_RED)))


def relative_readout_is_the_difference_and_the_recording_stays_absolute():
    folder = tempfile.mkdtemp(prefix="tqr350-rel-")
    record = os.path.join(folder, "rel.csv")
    run = PanelRun("0,0,0,0", ["--record", record])
    try:
        wait_for_start(run)
        connect_with(run, CONNECT_KEY)
        zeros = settle(run, "the readout of zeros", READOUT_AREA)
        run.simulator.command("values " + VALUES)
        absolute = settle(run, "the readout of " + VALUES, READOUT_AREA,
                          lambda shot: not shot.same(zeros, READOUT_AREA))
        run.press_keys("r")
        relative = settle(run, "REL of constant values", READOUT_AREA, lambda shot: shot.same(zeros, READOUT_AREA))
        check(not relative.same(absolute, MARKS_AREA), "no REL mark on the glass")
        # Doubled values under REL: the difference is the values of before, exactly.
        run.simulator.command("values " + DOUBLED)
        settle(run, "REL of the doubled values", READOUT_AREA, lambda shot: shot.same(absolute, READOUT_AREA))
        time.sleep(1)
        run.press_keys("r")
        back = settle(run, "the absolute doubled values", READOUT_AREA,
                      lambda shot: not shot.same(absolute, READOUT_AREA) and not shot.same(zeros, READOUT_AREA))
        check(back.same(zeros, MARKS_AREA), "the REL mark stays after R again")
        close_and_expect(run, closed_lines=1)
        text = "".join(line.decode() + "\n" for line in wait_for_lines("the recording", record))
        check(",1.06,4.20,2.30,-1.06" in text and ",0.53,2.10,1.15,-0.53" in text,
              "the recording lacks the instrument's values")
        check(",0.00,0.00,0.00,0.00\n" in text, "the recording lacks the zeros")
        check(",0.53,2.10,1.15,-0.53" in text.split(",1.06,4.20", 1)[0], "rows out of order")
    finally:
        run.close()
        shutil.rmtree(folder, ignore_errors=True)


def hold_freezes_the_glass_while_readings_go_on():
    run = PanelRun(VALUES, ["--limit", "C1=:1.00"])
    try:
        wait_for_start(run)
        shown = connect_with(run, CONNECT_KEY)
        run.press_keys("h")
        held = settle(run, "the HOLD mark", MARKS_AREA, lambda shot: not shot.same(shown, MARKS_AREA))
        run.simulator.command("values " + DOUBLED)
        run.stdout.wait_for(b"C1 above 1.00 V: 1.06 V")  # the readings go on meanwhile
        time.sleep(1.5)
        check(run.screenshot().same(held, READOUT_AREA), "the held readout changed")
        # The statistics, held: the table stands still while readings come.
        run.press_keys("Right", "Right")
        table = settle(run, "the held statistics", TABLE_AREA, lambda shot: not shot.same(held, TABLE_AREA))
        time.sleep(1.5)
        check(run.screenshot().same(table, TABLE_AREA), "the held statistics changed")
        run.press_keys("h")
        live = run.wait_for_screen("the live statistics", lambda shot: not shot.same(table, TABLE_AREA))
        check(live.same(shown, MARKS_AREA), "the HOLD mark stays after H again")
        run.press_keys("Left", "Left")
        settle(run, "the live readout", READOUT_AREA, lambda shot: not shot.same(held, READOUT_AREA))
        close_and_expect(run, closed_lines=1)
        check(any(line.startswith(b"Statistics ttyUSB0 C1: n ") for line in run.stdout.snapshot()),
              "no summary of C1")
    finally:
        run.close()


def statistics_reset_by_z_and_limit_marks():
    run = PanelRun(VALUES, ["--limit", "C1=-1.00:1.00"])
    try:
        wait_for_start(run)
        readout = connect_with(run, CONNECT_KEY)
        check(reddish_pixels(readout, C1_MARK_AREA) == 0, "a limit mark on a value within its band")
        run.press_keys("Right", "Right")
        counting = run.wait_for_screen("the statistics", lambda shot: not shot.same(readout, TABLE_AREA))
        run.simulator.command("hold")  # silent, then Z: nothing counted
        time.sleep(1)
        run.press_keys("z")
        empty = settle(run, "the empty statistics", TABLE_AREA, lambda shot: not shot.same(counting, TABLE_AREA))
        run.simulator.command("resume")
        run.wait_for_screen("counted readings", lambda shot: not shot.same(empty, TABLE_AREA))
        run.simulator.command("values 1.53,2.10,1.15,-0.53")
        run.stdout.wait_for(b"C1 above 1.00 V: 1.53 V")
        run.simulator.command("hold")
        time.sleep(1)
        run.press_keys("z")
        settle(run, "the table after Z", TABLE_AREA, lambda shot: shot.same(empty, TABLE_AREA))
        run.simulator.command("resume")
        run.press_keys("Left", "Left")
        marked = settle(run, "C1 marked HI", C1_MARK_AREA, lambda shot: reddish_pixels(shot, C1_MARK_AREA) > 20)
        run.simulator.command("values " + VALUES)
        run.stdout.wait_for(b"C1 back within -1.00..1.00 V")
        settle(run, "the mark gone", C1_MARK_AREA, lambda shot: reddish_pixels(shot, C1_MARK_AREA) == 0)
        run.simulator.command("values -1.01,2.10,1.15,-0.53")
        low = settle(run, "C1 marked LO", C1_MARK_AREA, lambda shot: reddish_pixels(shot, C1_MARK_AREA) > 20)
        check(not low.same(marked, C1_MARK_AREA), "LO looks like HI")
        close_and_expect(run, closed_lines=1)
    finally:
        run.close()


CASES = {
    "relative_readout_is_the_difference_and_the_recording_stays_absolute":
        relative_readout_is_the_difference_and_the_recording_stays_absolute,
    "hold_freezes_the_glass_while_readings_go_on": hold_freezes_the_glass_while_readings_go_on,
    "statistics_reset_by_z_and_limit_marks": statistics_reset_by_z_and_limit_marks,
}

if __name__ == "__main__":
    sys.exit(run_cases(CASES, sys.argv))
