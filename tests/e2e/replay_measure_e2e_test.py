"""End-to-end runs of the statistics and the limits of a replay (--replay FILE --limit ...) in
the shipped panel under a private Xvfb: the statistics lines at the replay's end say what exact
decimal arithmetic says of the file's rows, the limit lines come where its values cross their
bands, the readout marks a value outside its band, and a replay played again starts its
statistics afresh, as a connect does.

Usage: replay_measure_e2e_test.py CASE   (the test registration runs each case as its own test)
"""

import os
import shutil
import sys
import tempfile
from decimal import Decimal
from fractions import Fraction

from glass_modes_e2e_test import C1_MARK_AREA, TABLE_AREA, reddish_pixels, settle
from measure_e2e_test import limit_lines, summary_lines
from mqtt_broker import Broker, Subscriber
from panel_harness import check, run_cases
from replay_e2e_test import ReplayRun, ended_line, write_rows

NAME = "bench.csv"
ROWS = 60
LIMITS = ["--limit", "C1=:0.60", "--limit", "C3=-1.17:"]
# Each with the dead band an open-ended band gets by default.
BANDS = {0: (None, Fraction(60, 100), Fraction(1, 100)), 2: (Fraction(-117, 100), None, Fraction(1, 100))}


def hundredths_of_row(i):
    """Values about 0.53, 2.10, -1.15 and 1.15 that vary from row to row; C1 goes above 0.60 for
    a few rows and at the last, C3 below -1.17 for a few."""
    c1 = 61 + (i - 20) if 20 <= i < 24 else 75 if i == ROWS - 1 else 53 + (i * 7) % 13 - 6
    c2 = 210 + (i * 5) % 9 - 4
    c3 = -121 if 30 <= i < 33 else -115 + (i * 3) % 5 - 2
    c4 = 115 + (i * 11) % 17 - 8
    return [c1, c2, c3, c4]


def volts_text(hundredths):
    return str(Decimal(hundredths).scaleb(-2))  # 53 -> "0.53", -5 -> "-0.05"


def file_rows():
    return [[Fraction(h, 100) for h in hundredths_of_row(i)] for i in range(ROWS)]


def band_changes(rows, bands):
    """(channel, state, value) each time a channel leaves its band or comes back, as the broker's
    alarms give them; each channel starts within and comes back once inside by the dead band."""
    changes, places = [], {}
    for row in rows:
        for channel, (low, high, dead) in sorted(bands.items()):
            value = row[channel]
            was = places.get(channel, "within")
            place = "above" if high is not None and value > high else "below" if low is not None and value < low \
                else "within"
            if place == "within" and (was == "above" and value > high - dead or was == "below" and value < low + dead):
                place = was
            if place != was:
                places[channel] = place
                changes.append(("C%d" % (channel + 1), place, float(value)))
    return changes


def statistics_after(log, line, occurrence=1):
    """The four statistics lines that follow the occurrence-th line equal to line (the limit
    lines of the last rows played may come between)."""
    lines = log.snapshot()
    at = [index for index, said in enumerate(lines) if said == line][occurrence - 1]
    return [said.decode() for said in lines[at + 1:] if said.startswith(b"Statistics ")][:4]


def replay_statistics_and_limits_are_the_files():
    """Played at x100: after "Replay of bench.csv ended" one line a channel gives the file's exact
    statistics; the limit lines follow the file's values; C1's last value (0.75) is marked HI.
    Stopped and played again: the same statistics lines, and the same table on the statistics
    view (it counts the second play only); Z empties the table."""
    work = tempfile.mkdtemp(prefix="tqr350-replay-measure-")
    try:
        played = os.path.join(work, NAME)
        write_rows(played, ROWS, 50, values=lambda i: ",".join(volts_text(h) for h in hundredths_of_row(i)))
        rows = file_rows()
        exact = summary_lines(rows, NAME)
        ended = ended_line(NAME, ROWS, 0)
        replay = ReplayRun(["--replay", played, "--speed", "100"] + LIMITS)
        try:
            replay.play()
            replay.stdout.wait_for(ended)
            replay.stdout.wait_for(exact[-1].encode())
            said = statistics_after(replay.stdout, ended)
            check(said == exact, "the statistics after the end:\n%s\nexact:\n%s" % ("\n".join(said), "\n".join(exact)))
            shown = [line.decode() for line in replay.stdout.snapshot()
                     if line.startswith((b"C1 ", b"C3 ")) and b" V" in line]
            expected = limit_lines(rows, BANDS)
            check(shown == expected, "limit lines:\n%s\nexpected:\n%s" % ("\n".join(shown), "\n".join(expected)))
            settle(replay, "C1's last value marked HI", C1_MARK_AREA,
                   lambda shot: reddish_pixels(shot, C1_MARK_AREA) > 20)
            replay.press_keys("Right", "Right")
            first = settle(replay, "the statistics of the first play", TABLE_AREA)

            replay.press_keys("Escape")
            replay.stdout.wait_for(("Replay of %s: stopped" % NAME).encode())
            replay.press_keys("Return")
            replay.stdout.wait_for_count(ended, 2)
            replay.stdout.wait_for_count(exact[-1].encode(), 2)
            again = statistics_after(replay.stdout, ended, occurrence=2)
            check(again == exact, "the statistics of the second play:\n%s" % "\n".join(again))
            replay.press_keys("Right", "Right")
            settle(replay, "the statistics of the second play alone", TABLE_AREA,
                   lambda shot: shot.same(first, TABLE_AREA))
            replay.press_keys("z")
            settle(replay, "the table emptied by Z", TABLE_AREA, lambda shot: not shot.same(first, TABLE_AREA))
            check(replay.close_window() == 0, "the replaying panel did not end cleanly")
        finally:
            replay.close()
    finally:
        shutil.rmtree(work, ignore_errors=True)


def replay_publishes_its_readings_and_alarms():
    """With --publish, a replay sends every row played to PREFIX/readings and each change of a
    band to PREFIX/alarms with the value that made it, as a port's readings do."""
    work = tempfile.mkdtemp(prefix="tqr350-replay-measure-")
    broker = Broker().start()
    subscriber = replay = None
    try:
        played = os.path.join(work, NAME)
        write_rows(played, ROWS, 50, values=lambda i: ",".join(volts_text(h) for h in hundredths_of_row(i)))
        rows = file_rows()
        subscriber = Subscriber(broker, "lab/replay/#")
        replay = ReplayRun(["--replay", played, "--speed", "100", "--publish", broker.url("lab/replay")] + LIMITS)
        replay.stdout.wait_for(("MQTT: connected to 127.0.0.1:%d" % broker.port).encode())
        replay.play()
        replay.stdout.wait_for(ended_line(NAME, ROWS, 0))
        readings = subscriber.wait_for_readings("lab/replay/readings", ROWS)
        check([[reading["C%d" % c] for c in range(1, 5)] for reading in readings] ==
              [[float(value) for value in row] for row in rows], "the readings published differ from the file's")
        expected = band_changes(rows, BANDS)
        alarms = subscriber.wait_for_readings("lab/replay/alarms", len(expected))
        check([(alarm["channel"], alarm["state"], alarm["value"]) for alarm in alarms] == expected,
              "alarms: %r\nexpected: %r" % (alarms, expected))
        check(replay.close_window() == 0, "the replaying panel did not end cleanly")
    finally:
        for part in (replay, subscriber, broker):
            if part:
                part.close()
        shutil.rmtree(work, ignore_errors=True)


if __name__ == "__main__":
    sys.exit(run_cases({case.__name__: case for case in [
        replay_statistics_and_limits_are_the_files, replay_publishes_its_readings_and_alarms]}, sys.argv))
