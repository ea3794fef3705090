"""End-to-end runs of the readings right after a connect: the windowless logger (the demo binary
over a prepared port tree, no display) with a silent simulator that sends a burst only when
told to. Every burst sent after the connect's clearing read is a whole reading: recorded, and
counted by the connection's statistics; after the loss of the port and its return as well.

Usage: connect_e2e_test.py CASE
"""

import signal
import sys
from fractions import Fraction

from logger_e2e_test import PORT, LoggerRun, rows_of
from panel_harness import WAIT, Simulator, check, env_path, hang_up_for_good, run_cases, wait_until

FIRST_START = "0.53,2.10,1.15,-0.59"
SECOND_START = "-1.15,0.53,2.10,12.34"
COUNTING_SILENTLY = ["--silent", "--count-up"]
CLEARED = ("Serial_win::clear() %s port" % PORT).encode()
CLOSED = ("Closed %s port" % PORT).encode()


def counted_rows(start, count):
    """The values of count bursts of a simulator counting up from start, as the rows hold them."""
    first = [Fraction(value) for value in start.split(",")]
    return [["%.2f" % (value + Fraction(k, 100)) for value in first] for k in range(count)]


def send_bursts(run, count):
    """Sends count bursts, each its own write, and waits until the simulator says it sent them all."""
    for _ in range(count):
        run.simulator.command("burst")
    run.simulator.command("count")
    run.simulator.stdout.wait_for(("bursts sent: %d" % count).encode())


def wait_for_values(run, csv, values):
    """Waits for the row of the last values expected (rows come in order), then gives every row's
    values."""
    wait_until("the row %s" % ",".join(values[-1]),
               lambda: any(row[1:] == values[-1] for row in rows_of(csv)) if _whole(csv) else False)
    return [row[1:] for row in rows_of(csv)]


def _whole(csv):
    """A recording that holds its header and ends with a whole row (the logger writes it meanwhile)."""
    try:
        with open(csv, "rb") as stream:
            data = stream.read()
    except FileNotFoundError:
        return False
    return data.startswith(b"time,") and data.endswith(b"\n")


def statistics_counts(run, closed_index):
    """The n of the four statistics lines after the close-th "Closed" line (0 for the first)."""
    lines = run.stdout.snapshot()
    at = [i for i, line in enumerate(lines) if line == CLOSED][closed_index]
    counts = []
    for channel, line in zip(range(1, 5), lines[at + 1:at + 5]):
        prefix = ("Statistics %s C%d: n " % (PORT, channel)).encode()
        check(line.startswith(prefix), "no statistics line for C%d after the close:\n%s" % (channel, run.stdout.dump()))
        counts.append(int(line[len(prefix):].split(b",")[0]))
    return counts


def end(run):
    run.logger.send_signal(signal.SIGTERM)
    status = run.logger.wait(WAIT)
    run.stdout.wait_closed()
    check(status == 0, "exit status %s; stderr:\n%s" % (status, run.stderr.dump()))


def every_burst_after_the_connect_is_recorded_and_counted():
    """Five bursts after the clearing read (the first one in the first read of the port): five
    rows with their values, and n 5 on each channel's statistics line."""
    run = LoggerRun(["--record", "readings.csv"], start=FIRST_START, simulator_options=COUNTING_SILENTLY)
    try:
        csv = run.work + "/readings.csv"
        run.stdout.wait_for(CLEARED)
        send_bursts(run, 5)
        expected = counted_rows(FIRST_START, 5)
        rows = wait_for_values(run, csv, expected)
        check(rows == expected, "rows %r, sent %r" % (rows, expected))
        end(run)
        check(statistics_counts(run, 0) == [5] * 4, "stdout:\n%s" % run.stdout.dump())
    finally:
        run.close()


def every_burst_after_a_reconnect_is_recorded_and_counted():
    """Three bursts, the instrument hangs up, comes back at the same name and sends four more:
    the logger opens it again by itself and records and counts all seven, three for the first
    connection and four for the second."""
    run = LoggerRun(["--record", "readings.csv"], start=FIRST_START, simulator_options=COUNTING_SILENTLY)
    try:
        csv = run.work + "/readings.csv"
        run.stdout.wait_for(CLEARED)
        send_bursts(run, 3)
        first = counted_rows(FIRST_START, 3)
        check(wait_for_values(run, csv, first) == first, "first connection: %s" % rows_of(csv))

        hang_up_for_good(run.simulator, run.port_root, PORT)
        check(run.simulator.process.wait(WAIT) == 0, "the simulator did not end after hanging up")
        run.stdout.wait_for(b"Waiting for " + PORT.encode())
        check(statistics_counts(run, 0) == [3] * 4, "stdout:\n%s" % run.stdout.dump())
        run.simulator.close()
        run.simulator = Simulator(env_path("TQR350_SIMULATOR"), SECOND_START, run.environment,
                                  options=COUNTING_SILENTLY)
        run.plug_in()
        run.stdout.wait_for_count(CLEARED, 2)
        send_bursts(run, 4)
        expected = first + counted_rows(SECOND_START, 4)
        rows = wait_for_values(run, csv, expected)
        check(rows == expected, "rows %r, sent %r" % (rows, expected))
        end(run)
        check(statistics_counts(run, 1) == [4] * 4, "stdout:\n%s" % run.stdout.dump())
    finally:
        run.close()


if __name__ == "__main__":
    sys.exit(run_cases({
        "every_burst_after_the_connect_is_recorded_and_counted": every_burst_after_the_connect_is_recorded_and_counted,
        "every_burst_after_a_reconnect_is_recorded_and_counted": every_burst_after_a_reconnect_is_recorded_and_counted,
    }, sys.argv))
