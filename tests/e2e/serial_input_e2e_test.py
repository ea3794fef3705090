"""End-to-end runs of the windowless logger on what it is given: noise on the line in place of
the instrument's lines, and the port named by its path in /dev/.

Usage: serial_input_e2e_test.py CASE   (the test registration runs each case as its own test)
"""

import os
import re
import shutil
import signal
import sys
import tempfile

from logger_e2e_test import CLOSED, PORT, PREFIX, READINGS, SIMULATED_VALUES, LoggerRun, close_all, rows_of
from mqtt_broker import Broker, Subscriber, check_reading_values
from panel_harness import check, run_cases, wait_until

# Bursts of 4096 random bytes the logger is to read (two megabytes); a soak run sets more.
NOISE_BURSTS = int(os.environ.get("TQR350_NOISE_BURSTS", "500"))
# A console line is plain UTF-8: no control byte but tab and carriage return.
CONTROL = re.compile(rb"[\x00-\x08\x0a-\x0c\x0e-\x1f\x7f]")


def bursts_sent(run):
    """The simulator's count of bursts, asked for on its command input."""
    before = len(run.simulator.stdout.snapshot())
    run.simulator.command("count")
    line = wait_until("the simulator's count", lambda: [
        line for line in run.simulator.stdout.snapshot()[before:] if line.startswith(b"bursts sent: ")])[0]
    return int(line.split(b": ")[1])


def recorded(path):
    """The rows of a recording; none while the file is still empty (the header comes with the
    first row)."""
    return rows_of(path) if os.path.exists(path) and os.path.getsize(path) > 0 else []


def check_plain_console(lines):
    for line in lines:
        try:
            text = line.decode("utf-8")
        except UnicodeDecodeError:
            check(False, "a console line that is not UTF-8: %r" % line)
        check(not CONTROL.search(line) and not re.search("[\u0080-\u009f]", text),
              "a console line with control bytes: %r" % line)


def noise_records_and_publishes_nothing():
    """Random bytes as fast as they are read (a wrong baud rate, a loose ground): the logger
    goes on, says the lines are unreadable in plain UTF-8, and records and publishes no reading."""
    broker = Broker()
    subscriber = run = None
    work = tempfile.mkdtemp(prefix="tqr350-noise-")
    csv = os.path.join(work, "noise.csv")
    try:
        subscriber = Subscriber(broker.start(), PREFIX + "/#")
        run = LoggerRun(["--record", csv, "--publish", broker.url(PREFIX)], rate=1000,
                        simulator_options=["--noise", "--fault-every", "1"])
        run.stdout.wait_for(("MQTT: connected to 127.0.0.1:%d" % broker.port).encode())
        wait_until("%d bursts of noise read" % NOISE_BURSTS, lambda: bursts_sent(run) >= NOISE_BURSTS,
                   timeout=max(60, NOISE_BURSTS / 4), interval=0.5)
        check(run.logger.poll() is None, "the logger ended: " + run.stderr.dump())
        said = run.stdout.snapshot()
        check(any(line.startswith(b"Error: std::stof(line.substr(2)) with line <<") for line in said),
              "no unreadable line reported:\n" + run.stdout.dump())
        run.end_with(signal.SIGTERM)
        broker.wait_for_retained(PREFIX + "/status", b"offline")
        check(recorded(csv) == [], "noise was recorded: %r" % recorded(csv)[:5])
        check(subscriber.payloads(READINGS) == [], "noise was published: %r" % subscriber.payloads(READINGS)[:5])
        check_plain_console(run.stdout.snapshot() + run.stderr.snapshot())
    finally:
        close_all(run, subscriber, broker)
        shutil.rmtree(work, ignore_errors=True)


def port_given_as_its_dev_path():
    """--port /dev/ttyUSB0 is the port ttyUSB0: opened, recorded and closed under that name."""
    work = tempfile.mkdtemp(prefix="tqr350-dev-port-")
    csv = os.path.join(work, "readings.csv")
    run = None
    try:
        run = LoggerRun(["--record", csv], port="/dev/" + PORT)
        run.stdout.wait_for(b"Serial_win::clear() " + PORT.encode() + b" port")
        wait_until("three rows", lambda: len(recorded(csv)) >= 3)
        run.end_with(signal.SIGTERM)
        for row in rows_of(csv):
            check_reading_values({"C%d" % (i + 1): float(v) for i, v in enumerate(row[1:])}, SIMULATED_VALUES)
        check(run.stdout.count(CLOSED) == 1, run.stdout.dump())
    finally:
        close_all(run)
        shutil.rmtree(work, ignore_errors=True)


CASES = {case.__name__: case for case in [noise_records_and_publishes_nothing, port_given_as_its_dev_path]}

if __name__ == "__main__":
    sys.exit(run_cases(CASES, sys.argv))
