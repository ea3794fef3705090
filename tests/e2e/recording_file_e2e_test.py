"""End-to-end runs of the recorder's file while the demo panel records to it: the file removed
or rotated under the running panel, and a second program that asks for the same file.

Usage: recording_file_e2e_test.py CASE   (the test registration runs each case as its own test)
"""

import os
import shutil
import subprocess
import sys
import tempfile

from panel_e2e_test import close_and_expect, connect_with, wait_for_start
from panel_harness import CONNECT_KEY, PanelRun, check, env_path, run_cases
from recording_e2e_test import HEADER, read_bytes, recorded_rows, recording_line, wait_for_rows

# Values without an exact binary form, to the recorded text and back.
VALUES = "0.53,2.10,1.15,-0.53"
ROW_VALUES = b",0.53,2.10,1.15,-0.53"
OTHER_VALUES = "-1.15,0.53,199.99,-2.1"
OTHER_ROW_VALUES = b",-1.15,0.53,199.99,-2.10"


def moved_line(path):
    return recording_line(path) + b": the file was removed or replaced; going on in a new file"


def rows_with(values):
    return lambda rows: any(v == values for _, v in rows)


def removed_and_rotated_file_goes_on_in_a_new_one():
    """rm of the file, then a rotation (moved away, an empty file in its place): each time one
    line, and the rows go on in the file at the path, which starts with the header."""
    work = tempfile.mkdtemp(prefix="tqr350-record-")
    log = os.path.join(work, "readings.csv")
    rotated = log + ".1"
    header = HEADER + b"\n"
    run = PanelRun(VALUES, ["--record", log])
    try:
        wait_for_start(run)
        connect_with(run, CONNECT_KEY)
        wait_for_rows("the first rows", log, header, rows_with(ROW_VALUES))

        os.remove(log)
        run.stdout.wait_for(moved_line(log))
        run.simulator.command("values " + OTHER_VALUES)
        wait_for_rows("rows in the new file", log, header, rows_with(OTHER_ROW_VALUES))

        # Rotated with no moment in which the path names no file, so that the panel sees
        # one change: the old file keeps a second name, an empty one takes the path.
        os.link(log, rotated)
        open(log + ".new", "wb").close()
        os.rename(log + ".new", log)
        run.stdout.wait_for_count(moved_line(log), 2)
        run.simulator.command("values " + VALUES)
        wait_for_rows("rows after the rotation", log, header, rows_with(ROW_VALUES))
        close_and_expect(run, closed_lines=1)

        check(run.stdout.count(moved_line(log)) == 2, "not one line per change: " + run.stdout.dump())
        check(not any(line.startswith(b"Error") for line in run.stdout.snapshot()),
              "an error line: " + run.stdout.dump())
        rotated_rows = recorded_rows(rotated, header)
        check(rotated_rows and any(v == OTHER_ROW_VALUES for _, v in rotated_rows),
              "the rotated file lost its rows: %r" % read_bytes(rotated)[:300])
        check(read_bytes(log).count(HEADER) == 1, "the header is not there once")
    finally:
        run.close()
        shutil.rmtree(work, ignore_errors=True)


def refused_second_program(log):
    """The shipped panel started on log: it must end at once, refused, without touching log."""
    result = subprocess.run([env_path("TQR350_PANEL"), "--record", log], stdout=subprocess.PIPE,
                            stderr=subprocess.PIPE, stdin=subprocess.DEVNULL, timeout=60)
    expected = b"Error: Cannot record to " + log.encode() + b": another program is recording to it\n"
    check(result.returncode == 2, "the second program ended with status %s" % result.returncode)
    check(result.stdout == expected, "the second program printed %r" % result.stdout)


def second_program_is_refused():
    """While the panel records, a second one is refused (also on the new file after a removal);
    the file keeps one header and whole rows of the first panel only."""
    work = tempfile.mkdtemp(prefix="tqr350-record-")
    log = os.path.join(work, "readings.csv")
    header = HEADER + b"\n"
    run = PanelRun(VALUES, ["--record", log])
    try:
        wait_for_start(run)
        refused_second_program(log)
        connect_with(run, CONNECT_KEY)
        wait_for_rows("the first rows", log, header, rows_with(ROW_VALUES))
        refused_second_program(log)

        os.remove(log)
        run.stdout.wait_for(moved_line(log))
        wait_for_rows("rows in the new file", log, header, rows_with(ROW_VALUES))
        refused_second_program(log)
        close_and_expect(run, closed_lines=1)

        rows = recorded_rows(log, header)
        check(rows and all(v == ROW_VALUES for _, v in rows), "rows of another program: %r" % rows[:3])
    finally:
        run.close()
        shutil.rmtree(work, ignore_errors=True)
    check(run.stdout.snapshot()[:1] == [recording_line(log)], "no recording line first: " + run.stdout.dump())


CASES = {
    "removed_and_rotated_file_goes_on_in_a_new_one": removed_and_rotated_file_goes_on_in_a_new_one,
    "second_program_is_refused": second_program_is_refused,
}

if __name__ == "__main__":
    sys.exit(run_cases(CASES, sys.argv))
