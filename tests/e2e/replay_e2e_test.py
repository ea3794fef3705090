"""End-to-end runs of --replay FILE: the shipped panel playing a recording under a private
Xvfb, judged by its console, its screen and the rows it records again with --record.

Usage: replay_e2e_test.py CASE   (the test registration runs each case as its own test)
"""

import datetime
import os
import shutil
import subprocess
import sys
import tempfile
import time

from panel_e2e_test import wait_for_start
from panel_harness import (CONNECT_KEY, WAIT, PanelArt, PanelRun, PrivateDisplay, check, env_path, run_cases,
                           wait_until)
from recording_e2e_test import HEADER, TIME_ZONE, read_bytes, recorded_rows, wait_for_rows

# The line below the readout: the row's time, the progress, the file's name.
FOOTNOTE_AREA = (185, 378, 580, 396)
ZONE_OFFSET = datetime.timezone(datetime.timedelta(hours=5, minutes=30))


class ReplayRun(PanelRun):
    """The shipped panel with these arguments (--replay FILE ...), no simulator behind it."""

    def __init__(self, arguments):
        super().__init__(None, arguments)

    def _start(self, values, panel_arguments, rate, simulator_options):
        asset_dir = env_path("TQR350_ASSET_DIR")
        self.art = PanelArt(asset_dir)
        self.display = PrivateDisplay(self.screen)
        self.environment = dict(os.environ, DISPLAY=self.display.name)
        self._start_panel([env_path("TQR350_PANEL")] + panel_arguments, asset_dir)

    def play(self):
        """Starts the replay with Enter, as soon as the stopped replay's text is shown."""
        wait_for_start(self)
        self.press_keys("Return")


def write_rows(path, count, step_ms, values=lambda i: "0.53,2.10,1.15,-1.15", extra=None):
    """A recording of count rows step_ms apart, written as the recorder writes them, in the
    test's time zone; extra maps a row index to lines written before it. The time's text is
    made once a second: millions of rows take seconds, not minutes."""
    start = datetime.datetime(2026, 12, 15, 10, 4, 5, tzinfo=ZONE_OFFSET)
    with open(path, "wb") as out:
        out.write(HEADER + b"\n")
        lines = []
        second = None
        for i in range(count):
            if extra and i in extra:
                lines.extend(line.decode("latin-1") for line in extra[i])
            whole, milliseconds = divmod(i * step_ms, 1000)
            if whole != second:
                second = whole
                prefix = (start + datetime.timedelta(seconds=whole)).strftime("%Y-%m-%dT%H:%M:%S.")
            lines.append("%s%03d+05:30,%s\n" % (prefix, milliseconds, values(i)))
            if len(lines) >= 100000:
                out.write("".join(lines).encode("latin-1"))
                lines = []
        out.write("".join(lines).encode("latin-1"))


def ended_line(name, readings, skipped):
    return ("Replay of %s ended: %d readings, %d %s skipped"
            % (name, readings, skipped, "row" if skipped == 1 else "rows")).encode()


def recording_plays_back_as_recorded():
    """A recording the panel made from the simulator, played at --speed 100 and recorded
    again, gives the same rows; the replay takes at least the recording's span / 100; the
    last reading stays on the glass at the end; the statistics lines at the end are the
    recording's, by exact arithmetic."""
    from fractions import Fraction
    from measure_e2e_test import summary_lines
    os.environ["TZ"] = TIME_ZONE
    work = tempfile.mkdtemp(prefix="tqr350-replay-")
    try:
        first, again = os.path.join(work, "first.csv"), os.path.join(work, "again.csv")
        run = PanelRun(None, ["--record", first], rate=20)  # drifting values
        try:
            wait_for_start(run)
            run.click(CONNECT_KEY)  # the values drift: the readout is never steady
            run.stdout.wait_for(run.connect_line())
            wait_for_rows("40 recorded rows", first, HEADER + b"\n", lambda rows: len(rows) >= 40)
            check(run.close_window() == 0, "the recording panel did not end cleanly")
        finally:
            run.close()
        rows = recorded_rows(first, HEADER + b"\n")
        span = (datetime.datetime.fromisoformat(rows[-1][0]) - datetime.datetime.fromisoformat(rows[0][0]))
        replay = ReplayRun(["--replay", first, "--speed", "100", "--record", again])
        try:
            wait_for_start(replay)
            # From before the key: what the key's delivery adds only lengthens the time.
            began = time.monotonic()
            replay.press_keys("Return")
            replay.stdout.wait_for(ended_line("first.csv", len(rows), 0))
            took = time.monotonic() - began
            exact = summary_lines([[Fraction(value.decode()) for value in values.split(b",")[1:]]
                                   for _, values in rows], "first.csv")
            replay.stdout.wait_for(exact[-1].encode())
            said = [line.decode() for line in replay.stdout.snapshot() if line.startswith(b"Statistics ")]
            check(said == exact, "the statistics of the replay:\n%s\nexact:\n%s" % ("\n".join(said), "\n".join(exact)))
            check(took >= span.total_seconds() / 100,
                  "the replay took %.3f s, less than the recording's %.3f s at x100" % (took, span.total_seconds()))
            replay.wait_for_screen("the last reading and the line below it on the glass",
                                   lambda shot: replay.readout_lit(shot) and replay.green_button_gone(shot)
                                   and not shot.same(replay.art.bare, FOOTNOTE_AREA))
            check(replay.close_window() == 0, "the replaying panel did not end cleanly")
        finally:
            replay.close()
        check(read_bytes(again) == read_bytes(first),
              "the replay recorded again differs:\n%r\n%r" % (read_bytes(first)[:300], read_bytes(again)[:300]))
    finally:
        shutil.rmtree(work, ignore_errors=True)


# Malformed lines, each before the row of this index: what its report says.
MALFORMED = [
    (3, b"2026-12-15T10:04:05.123+05:30,0.53", b"2 fields, a row has 5"),
    (5, b"2026-12-15 10:04:05.123+05:30,0.53,2.10,1.15,-1.15", b"the time '2026-12-15 10:04:05.123+05:30' does not"),
    (7, b"2026-12-15T10:04:05.123+05:30,0.53,2.1,1.15,-1.15", b"C2 '2.1' is not a number with two decimals"),
    (9, b"2026-12-15T10:04:05.123+05:30,0.53,2.10,1e3,-1.15", b"C3 '1e3' is not a number with two decimals"),
    (11, b"time,C1,C2", b"a header that is not time,C1,C2,C3,C4"),
    (13, b"\x00\xff\x1b[2J,,,,", b"the time '\\x00"),
    (15, b"9" * 5000, b"a line longer than 1024 bytes"),
]


def malformed_rows_are_reported_and_skipped():
    """Each malformed line is reported once with its line number; every good row is played
    and recorded again; the panel ends cleanly."""
    os.environ["TZ"] = TIME_ZONE
    work = tempfile.mkdtemp(prefix="tqr350-replay-")
    try:
        played, again = os.path.join(work, "mixed.csv"), os.path.join(work, "again.csv")
        extra = {index: [line + b"\n"] for index, line, _ in MALFORMED}
        write_rows(played, 20, 10, values=lambda i: "%.2f,2.10,1.15,-1.15" % (0.53 + i), extra=extra)
        good = os.path.join(work, "good.csv")
        write_rows(good, 20, 10, values=lambda i: "%.2f,2.10,1.15,-1.15" % (0.53 + i))
        replay = ReplayRun(["--replay", played, "--speed", "1000", "--record", again])
        try:
            replay.play()
            replay.stdout.wait_for(ended_line("mixed.csv", 20, len(MALFORMED)))
            lines = replay.stdout.snapshot()
            for number, (index, _, problem) in enumerate(MALFORMED):
                line_number = 2 + index + number  # the header, the rows and malformed lines before it
                prefix = b"Error: Replay of mixed.csv, line %d: " % line_number
                said = [line for line in lines if line.startswith(prefix)]
                check(len(said) == 1 and problem in said[0],
                      "line %d: expected one report with %r; stdout:\n%s" % (line_number, problem, replay.stdout.dump()))
            check(replay.close_window() == 0, "the replaying panel did not end cleanly")
        finally:
            replay.close()
        check(read_bytes(again) == read_bytes(good), "the good rows were not all played:\n%r" % read_bytes(again))
    finally:
        shutil.rmtree(work, ignore_errors=True)


def refused_files_end_the_start():
    """A file that is not a recording, and options that do not fit, end the start with status
    2 and one error line, before any window (no display is given) and without hanging."""
    panel = env_path("TQR350_PANEL")
    work = tempfile.mkdtemp(prefix="tqr350-replay-")
    try:
        recording = os.path.join(work, "ok.csv")
        write_rows(recording, 3, 10)
        binary = os.path.join(work, "picture.png")
        shutil.copyfile(os.path.join(env_path("TQR350_ASSET_DIR"), "medias", "base_white.png"), binary)
        foreign = os.path.join(work, "foreign.csv")
        with open(foreign, "wb") as out:
            out.write(b"time,V1,V2\n2026-12-15T10:04:05.123+05:30,1.00,2.00\n")
        fifo = os.path.join(work, "fifo")
        os.mkfifo(fifo)
        cases = [
            (["--replay", binary], b"its first line is not time,C1,C2,C3,C4"),
            (["--replay", foreign], b"its first line is not time,C1,C2,C3,C4"),
            (["--replay", work], b"it is a folder"),
            (["--replay", fifo], b"not a regular file"),
            (["--replay", "/dev/zero"], b"not a regular file"),
            (["--replay", os.path.join(work, "absent.csv")], b"there is no such file"),
            (["--replay", recording, "--record", recording], b"--record would write into the file played"),
            (["--replay", recording, "--speed", "0"], b"--speed takes a whole number from 1 to 1000, not '0'"),
            (["--replay", recording, "--speed", "1001"], b"--speed takes a whole number from 1 to 1000"),
            (["--replay", recording, "--speed", "2.5"], b"--speed takes a whole number from 1 to 1000"),
            (["--speed", "10"], b"--speed needs --replay FILE"),
            (["--replay", recording, "--port", "ttyUSB0"], b"it takes no --port"),
            # Without a window it needs an outlet, and refuses the same files.
            (["--replay", recording, "--no-window"], b"--no-window needs --record FILE"),
            (["--no-window", "--replay", recording, "--record", recording],
             b"--record would write into the file played"),
            (["--no-window", "--replay", work, "--record", os.path.join(work, "r.csv")], b"it is a folder"),
        ]
        environment = dict(os.environ)
        environment.pop("DISPLAY", None)
        for arguments, reason in cases:
            before = read_bytes(recording)
            result = subprocess.run([panel] + arguments, stdout=subprocess.PIPE, stderr=subprocess.PIPE,
                                    stdin=subprocess.DEVNULL, env=environment, timeout=WAIT)
            said = result.stdout + result.stderr
            check(result.returncode == 2 and reason in said,
                  "%s: status %s, said %r" % (arguments, result.returncode, said))
            check(read_bytes(recording) == before, "%s changed the recording" % arguments)
    finally:
        shutil.rmtree(work, ignore_errors=True)


def two_million_rows_start_at_once():
    """A recording of two million rows (about 100 MB) is ready to play as soon as the window
    is, and plays its first rows; its memory is the benchmark's to measure."""
    work = tempfile.mkdtemp(prefix="tqr350-replay-")
    try:
        big = os.path.join(work, "days.csv")
        write_rows(big, 2000000, 100)
        replay = ReplayRun(["--replay", big, "--speed", "1000"])
        try:
            replay.play()
            replay.stdout.wait_for(b"Replay of days.csv: playing at x1000")
            replay.wait_for_screen("the first readings", lambda shot: replay.readout_lit(shot))
            check(replay.close_window() == 0, "the replaying panel did not end cleanly")
        finally:
            replay.close()
    finally:
        shutil.rmtree(work, ignore_errors=True)


def replayed_readings_reach_the_trend():
    """Played readings are drawn on the trend view: each channel's line ends at the chart's
    right edge (the newest reading, arrived now)."""
    from views_e2e_test import CHART, channel_columns, trend_shown
    work = tempfile.mkdtemp(prefix="tqr350-replay-")
    try:
        played = os.path.join(work, "steady.csv")
        write_rows(played, 600, 100, values=lambda i: "0.53,2.10,1.15,-0.53")  # a minute at x1
        replay = ReplayRun(["--replay", played])
        try:
            replay.play()
            replay.wait_for_screen("the first readings", lambda shot: replay.readout_lit(shot))
            replay.press_keys("Right")

            def drawn_to_the_edge(shot):
                if not trend_shown(shot):
                    return False
                return all(any(rows for x, rows in channel_columns(shot, channel).items() if x >= CHART[2] - 6)
                           for channel in range(4))
            replay.wait_for_screen("the four channels drawn up to the chart's right edge", drawn_to_the_edge)
            check(replay.close_window() == 0, "the replaying panel did not end cleanly")
        finally:
            replay.close()
    finally:
        shutil.rmtree(work, ignore_errors=True)


if __name__ == "__main__":
    sys.exit(run_cases({case.__name__: case for case in [
        recording_plays_back_as_recorded, malformed_rows_are_reported_and_skipped, refused_files_end_the_start,
        two_million_rows_start_at_once, replayed_readings_reach_the_trend]}, sys.argv))
