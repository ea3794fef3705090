"""End-to-end runs of the statistics and the limits through the windowless logger (the demo
binary over a prepared port tree, the simulator behind ttyUSB0, no display): the summary lines
at the port's close say what exact decimal arithmetic says of the rows recorded, and the limit
lines come where the recorded values cross their bands; refused --limit forms end the start.

Usage: measure_e2e_test.py CASE
"""

import os
import re
import shutil
import signal
import subprocess
import sys
import tempfile
from decimal import ROUND_HALF_UP, Decimal, localcontext
from fractions import Fraction

from panel_harness import WAIT, check, env_path, point_port_entry_nowhere, run_cases, wait_for_lines
from logger_e2e_test import LoggerRun, without_display

PORT = "ttyUSB0"
# Counting up a hundredth a burst from here, C1 crosses 2.00 and C2 comes up through -1.50.
START = "1.95,-1.55,0.53,2.10"
LIMITS = ["--limit", "C1=:2.0", "--limit", "C2=-1.5:", "--limit", "C4=-1:1"]
# Each band with its dead band by default: 0.01 V for an open band, else 1 % of the width.
BANDS = {0: (None, Fraction(2), Fraction(1, 100)), 1: (Fraction(-3, 2), None, Fraction(1, 100)),
         3: (Fraction(-1), Fraction(1), Fraction(2, 100))}


class MeasuredLoggerRun(LoggerRun):
    """The simulator (counting up, options) and the logger recording to a file with LIMITS."""

    def __init__(self, simulator_options=()):
        super().__init__(["--record", "readings.csv"] + LIMITS, start=START,
                         simulator_options=["--count-up"] + list(simulator_options))
        self.csv = os.path.join(self.work, "readings.csv")

    def end(self):
        self.logger.send_signal(signal.SIGTERM)
        status = self.logger.wait(WAIT)
        self.stdout.wait_closed()
        check(status == 0, "exit status %s; stderr:\n%s" % (status, self.stderr.dump()))

    def rows(self, count=1):
        lines = wait_for_lines("%d rows recorded" % count, self.csv, count)
        return [[Fraction(value) for value in line.decode().split(",")[1:]] for line in lines]


def rounded(value, places):
    """A Fraction as text with places decimals, the half rounded away from zero."""
    with localcontext() as context:
        context.prec = 60
        exact = Decimal(value.numerator) / Decimal(value.denominator)
        return str(exact.quantize(Decimal(1).scaleb(-places), rounding=ROUND_HALF_UP))


def deviation(values):
    n = len(values)
    if n == 1:
        return "0.000"
    mean = sum(values) / n
    variance = sum((v - mean) ** 2 for v in values) / (n - 1)
    with localcontext() as context:
        context.prec = 60
        root = (Decimal(variance.numerator) / Decimal(variance.denominator)).sqrt()
        return str(root.quantize(Decimal("0.001"), rounding=ROUND_HALF_UP))


def summary_lines(rows, link=PORT):
    """The statistics lines of rows (Fractions, four a row) as exact arithmetic gives them."""
    lines = []
    for channel in range(4):
        values = [row[channel] for row in rows]
        lines.append("Statistics %s C%d: n %d, min %s, max %s, avg %s, sd %s, pp %s V" % (
            link, channel + 1, len(values), rounded(min(values), 2), rounded(max(values), 2),
            rounded(sum(values) / len(values), 3), deviation(values), rounded(max(values) - min(values), 2)))
    return lines


def volts(value):
    return rounded(value, 2)


def limit_lines(rows, bands=BANDS):
    """What the console says as the recorded values cross the bands, each channel starting within
    and coming back once inside by the dead band."""
    lines, places = [], {}
    for row in rows:
        for channel, (low, high, dead) in bands.items():
            value = row[channel]
            was = places.get(channel, "within")
            place = "above" if high is not None and value > high else "below" if low is not None and value < low \
                else "within"
            if place == "within" and was == "above" and value > high - dead:
                place = "above"
            if place == "within" and was == "below" and value < low + dead:
                place = "below"
            if place == was:
                continue
            places[channel] = place
            name = "C%d" % (channel + 1)
            if place == "above":
                lines.append("%s above %s V: %s V" % (name, volts(high), volts(value)))
            elif place == "below":
                lines.append("%s below %s V: %s V" % (name, volts(low), volts(value)))
            else:
                band = (volts(low) if low is not None else "") + ".." + (volts(high) if high is not None else "")
                lines.append("%s back within %s V" % (name, band))
    return lines


def printed(log, pattern):
    return [line.decode() for line in log.snapshot() if re.match(pattern, line.decode())]


def check_summary_and_limits(run, rows):
    closed = run.stdout.snapshot().index(("Closed %s port" % PORT).encode())
    after_close = [line.decode() for line in run.stdout.snapshot()[closed + 1:closed + 5]]
    check(after_close == summary_lines(rows), "the summary after the close:\n%s\nexact:\n%s" % (
        "\n".join(after_close), "\n".join(summary_lines(rows))))
    check(printed(run.stdout, r"Statistics ") == after_close, "other statistics lines:\n%s" % run.stdout.dump())
    shown = printed(run.stdout, r"C\d (above|below|back within) ")
    expected = limit_lines(rows)
    check(shown == expected, "limit lines:\n%s\nexpected:\n%s" % ("\n".join(shown), "\n".join(expected)))


def summary_and_limit_lines_say_what_the_recording_says():
    """Counting up through the bands for a second or two, then SIGTERM: the limit lines follow
    the recorded values; after "Closed ttyUSB0 port" one line a channel gives the statistics
    of the rows recorded, exactly."""
    run = MeasuredLoggerRun()
    try:
        run.stdout.wait_for(b"C2 back within -1.50.. V")
        run.stdout.wait_for(b"C1 above 2.00 V: 2.01 V")
        run.rows(40)
        run.end()
        rows = run.rows()
        check(printed(run.stdout, r"C2 below ")[:1] == ["C2 below -1.50 V: %s V" % volts(rows[0][1])],
              "C2 did not start below: %s" % run.stdout.dump())
        check_summary_and_limits(run, rows)
    finally:
        run.close()


def lost_port_gives_its_summary_after_its_last_reading():
    """The instrument hangs up after 25 bursts: the summary of the connection comes after
    "Closed ttyUSB0 port" and counts every reading recorded before the loss."""
    run = MeasuredLoggerRun(["--hangup-after", "25"])
    try:
        run.stdout.wait_for(("Serial_win::clear() %s port" % PORT).encode())
        point_port_entry_nowhere(run.port_root, PORT)
        run.stdout.wait_for(b"Waiting for " + PORT.encode())
        rows = run.rows()
        run.end()
        check(run.stdout.count(("Closed %s port" % PORT).encode()) == 1, "closed again: %s" % run.stdout.dump())
        check_summary_and_limits(run, rows)
    finally:
        run.close()


def refused_limits_end_the_start():
    """Each malformed --limit: one "Error: " line, exit status 2, no file made; through the demo
    and the shipped program alike."""
    work = tempfile.mkdtemp(prefix="tqr350-limit-")
    try:
        csv = os.path.join(work, "readings.csv")
        cases = [
            ("C3=:", "--limit C3=:: give a low end, a high end or both"),
            ("C1=2:-1.5", "--limit C1=2:-1.5: the low end 2.00 is above the high end -1.50"),
            ("C5=0:1", "--limit C5=0:1: the channel is C1, C2, C3 or C4, not 'C5'"),
            ("C1=0.125:1", "--limit C1=0.125:1: '0.125' has more than two decimals (readings are in hundredths)"),
            ("C1=0:1 C1=1:2", "--limit C1 given twice"),
            ("C1=1:2/0.53", "--limit C1=1:2/0.53: the dead band 0.53 is more than half the band's width 1.00"),
        ]
        for program, folders in ((env_path("TQR350_DEMO"), [work, work]), (env_path("TQR350_PANEL"), [])):
            for limits, problem in cases:
                arguments = [a for limit in limits.split() for a in ("--limit", limit)]
                result = subprocess.run([program] + folders + ["--record", csv] + arguments, stdout=subprocess.PIPE,
                                        stderr=subprocess.PIPE, stdin=subprocess.DEVNULL, timeout=60,
                                        env=without_display())
                check(result.returncode == 2, "%s: exit status %s; %r" % (limits, result.returncode, result.stderr))
                check(result.stdout == ("Error: %s\n" % problem).encode(), "%s: printed %r" % (limits, result.stdout))
                check(result.stderr == b"", "%s: stderr %r" % (limits, result.stderr))
                check(not os.path.exists(csv), "%s: the recording was started" % limits)
    finally:
        shutil.rmtree(work, ignore_errors=True)


if __name__ == "__main__":
    sys.exit(run_cases({
        "summary_and_limit_lines_say_what_the_recording_says": summary_and_limit_lines_say_what_the_recording_says,
        "lost_port_gives_its_summary_after_its_last_reading": lost_port_gives_its_summary_after_its_last_reading,
        "refused_limits_end_the_start": refused_limits_end_the_start,
    }, sys.argv))
