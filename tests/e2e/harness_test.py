"""The harness's reading of a file that another process is still writing: a file caught
between its creation and its first whole line is waited for, never judged.

Usage: harness_test.py CASE   (the test registration runs each case as its own test)
"""

import os
import sys
import tempfile
import threading
import time

from panel_harness import RECORDING_HEADER, TestFailure, check, complete_lines, run_cases, wait_for_lines

ROW = b"2026-12-15T10:04:05.123+05:30,0.53,2.10,1.15,-1.15\n"


def unfinished_files_are_not_judged():
    """Each state a recording passes through on its way: None while it is not whole yet, its
    rows once it is; a beginning that is not the header fails at once."""
    cases = [
        (None, None),                                      # not made yet
        (b"", None),                                       # made, header not written yet
        (RECORDING_HEADER[:7], None),                      # half the header
        (RECORDING_HEADER, []),
        (RECORDING_HEADER + ROW[:20], None),               # a row being written
        (RECORDING_HEADER + ROW + ROW, [ROW[:-1]] * 2),
    ]
    with tempfile.TemporaryDirectory(prefix="tqr350-harness-") as work:
        path = os.path.join(work, "rows.csv")
        for data, expected in cases:
            if data is not None:
                with open(path, "wb") as stream:
                    stream.write(data)
            found = complete_lines(path, RECORDING_HEADER)
            check(found == expected, "%r read as %r, not %r" % (data, found, expected))
        for foreign in (b"time;C1\n", b"x"):
            with open(path, "wb") as stream:
                stream.write(foreign)
            try:
                complete_lines(path, RECORDING_HEADER)
            except TestFailure:
                continue
            raise TestFailure("%r was taken for the start of a recording" % foreign)


def wait_ends_once_the_rows_are_whole():
    """A writer that makes the file empty, then writes the header with the first row in two
    parts: the wait returns the rows asked for, whole."""
    with tempfile.TemporaryDirectory(prefix="tqr350-harness-") as work:
        path = os.path.join(work, "rows.csv")
        open(path, "wb").close()
        parts = [RECORDING_HEADER + ROW[:30], ROW[30:] + ROW]

        def write():
            with open(path, "ab", buffering=0) as stream:
                for part in parts:
                    time.sleep(0.3)  # the reader sees each state; it must pass any of them
                    stream.write(part)
        writer = threading.Thread(target=write)
        writer.start()
        try:
            check(wait_for_lines("two rows", path, 2) == [ROW[:-1]] * 2, "the rows were not whole")
        finally:
            writer.join()


if __name__ == "__main__":
    CASES = {case.__name__: case for case in (unfinished_files_are_not_judged, wait_ends_once_the_rows_are_whole)}
    sys.exit(run_cases(CASES, sys.argv))
