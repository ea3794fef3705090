"""End-to-end run of the readout at the ends of the instrument's rated range (-199.99 V to
199.99 V) and beyond it, judged by screenshots of the demo panel: no value reaches the unit
column, and a value beyond the range shows the over-limit sign, the same for every such value.

Usage: readout_range_e2e_test.py CASE   (the test registration runs each case as its own test)
"""

import sys

from panel_e2e_test import close_and_expect, connect_with, wait_for_start
from panel_harness import CONNECT_KEY, READOUT_AREA, PanelRun, check, run_cases

# The unit column and the few pixels left of it that keep it clear of the values.
UNIT_AREA = (476, 85, 580, 425)
LINE_HEIGHT = 73
VALUE_LEFT = 283  # after "C1 "


def value_area(channel):
    """Where channel 1..4 shows its value, left of the unit area."""
    top = 95 + LINE_HEIGHT * (channel - 1)
    return (VALUE_LEFT, top, UNIT_AREA[0], top + LINE_HEIGHT)


# Short values, whose lines end far from the units: the unit column as it must always look.
SHORT = "0.53,2.10,1.15,-0.53"
# The range's widest values, and values beyond it on channels 3 and 4.
WIDEST = "-199.99,-100.05,12345.67,-12345.67"
JUST_BEYOND = "199.99,-100.05,200.01,-200.01"


def values_shown(run, values, before):
    run.simulator.command("values " + values)
    run.wait_for_screen("the readout of " + values, lambda shot: not shot.same(before, READOUT_AREA))
    return run.wait_for_steady_readout()


def range_ends_stand_clear_of_the_units():
    run = PanelRun(SHORT)
    try:
        wait_for_start(run)
        short = connect_with(run, CONNECT_KEY)
        widest = values_shown(run, WIDEST, short)
        beyond = values_shown(run, JUST_BEYOND, widest)
        for values, shot in [(WIDEST, widest), (JUST_BEYOND, beyond)]:
            check(shot.same(short, UNIT_AREA), "%s reaches into the unit column" % values)
        for channel in (3, 4):
            area = value_area(channel)
            check(widest.same(beyond, area), "channel %d shows values beyond the range differently" % channel)
            check(not widest.same(short, area), "channel %d shows nothing beyond the range" % channel)
        check(not widest.same(beyond, value_area(1)), "-199.99 and 199.99 look alike")
        check(widest.same(beyond, value_area(2)), "-100.05 changed with the other channels")
        close_and_expect(run, closed_lines=1)
    finally:
        run.close()


CASES = {"range_ends_stand_clear_of_the_units": range_ends_stand_clear_of_the_units}

if __name__ == "__main__":
    sys.exit(run_cases(CASES, sys.argv))
