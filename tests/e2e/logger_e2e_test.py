"""End-to-end runs of the windowless logger (--no-window) and of publishing (--publish URL):
the demo binary over a prepared port tree with the simulator behind ttyUSB0, without DISPLAY,
publishing to Debian's mosquitto on a loopback port, and the shipped program's refusals.

Usage: logger_e2e_test.py CASE   (the test registration runs each case as its own test)
"""

import os
import shutil
import signal
import subprocess
import sys
import tempfile
import time

from mqtt_broker import Broker, SilentBroker, Subscriber, check_reading_values
from panel_harness import (WAIT, LineLog, PanelRun, Simulator, TestFailure, check, env_path, run_cases, stop_process,
                           wait_for_lines, wait_until)

PORT = "ttyUSB0"
PREFIX = "lab/bench1"
READINGS, STATUS = PREFIX + "/readings", PREFIX + "/status"
SIMULATED = "0.53,2.10,1.15,-0.59"
SIMULATED_VALUES = [0.53, 2.10, 1.15, -0.59]
CLOSED = ("Closed %s port" % PORT).encode()


def without_display():
    return {key: value for key, value in os.environ.items() if key not in ("DISPLAY", "WAYLAND_DISPLAY")}


class LoggerRun:
    """The simulator on a pseudo-terminal and the demo binary as a windowless logger of
    ttyUSB0 in a folder without pictures or fonts; listed=False leaves the port out of the tree
    until plug_in(). port is what --port says (None: no --port); start, rate and simulator_options go to the
    simulator; wrapper is a command that runs the logger (such as strace)."""

    def __init__(self, arguments, listed=True, port=PORT, rate=20, simulator_options=(), wrapper=(), start=SIMULATED):
        self.work = tempfile.mkdtemp(prefix="tqr350-logger-")
        self.simulator = self.logger = None
        try:
            self.environment = without_display()
            self.simulator = Simulator(env_path("TQR350_SIMULATOR"), start, self.environment, rate=rate,
                                       options=simulator_options)
            self.port_root = os.path.join(self.work, "port")
            os.makedirs(os.path.join(self.port_root, "sys", "class", "tty"))
            os.makedirs(os.path.join(self.port_root, "dev"))
            if listed:
                self.plug_in()
            self.logger = subprocess.Popen(
                list(wrapper) + [env_path("TQR350_DEMO"), os.path.join(self.port_root, "sys"),
                                 os.path.join(self.port_root, "dev"), "--no-window"] + (["--port", port] if port else []) + list(arguments),
                cwd=self.work, stdout=subprocess.PIPE, stderr=subprocess.PIPE, stdin=subprocess.DEVNULL,
                env=self.environment)
            self.stdout = LineLog(self.logger.stdout, "logger stdout")
            self.stderr = LineLog(self.logger.stderr, "logger stderr")
        except BaseException:
            self.close()
            raise

    def plug_in(self):
        subprocess.run([env_path("TQR350_PREPARE_TREE"), self.port_root, self.simulator.terminal, PORT],
                       check=True, timeout=60)

    def end_with(self, signal_number):
        """Sends the signal and expects a clean end: status 0, the port closed, no error line
        after the signal. (A port plugged in while the logger waits may be listed a moment
        before its device node is there: that open fails once, with its lines, before.)"""
        errors_before = len(self.stderr.snapshot())
        self.logger.send_signal(signal_number)
        try:
            status = self.logger.wait(WAIT)
        except subprocess.TimeoutExpired:
            raise TestFailure("the logger did not end after signal %d" % signal_number)
        self.stdout.wait_closed()
        self.stderr.wait_closed()
        check(status == 0, "exit status %s after signal %d; stderr:\n%s" % (status, signal_number, self.stderr.dump()))
        check(self.stdout.count(CLOSED) == 1, "no %r; stdout:\n%s" % (CLOSED, self.stdout.dump()))
        # The signal lands in a read under way: that read must not count as failed.
        check(not self.stderr.snapshot()[errors_before:], "error lines at the end:\n%s" % self.stderr.dump())

    def close(self):
        if self.logger:
            stop_process(self.logger)
        if self.simulator:
            self.simulator.close()
        shutil.rmtree(self.work, ignore_errors=True)


def rows_of(path, count=1):
    """The rows of a recording another process writes, each as its fields, once the file holds
    its header and at least count rows, all whole."""
    lines = wait_for_lines("%d rows in %s" % (count, path), path, count)
    return [line.decode().split(",") for line in lines]


def check_published_as_recorded(readings, rows):
    """Every row has its message with the same time and values, in the same order, and the
    messages count the run's readings from 1 ("seq")."""
    check(len(readings) == len(rows), "%d readings published, %d rows recorded" % (len(readings), len(rows)))
    numbers = [reading.get("seq") for reading in readings]
    check(numbers == list(range(1, len(readings) + 1)), "\"seq\" is not 1, 2, 3 ...: %r" % numbers[:20])
    for reading, row in zip(readings, rows):
        check([reading["time"]] + ["%.2f" % reading[c] for c in ("C1", "C2", "C3", "C4")] == row,
              "the reading %r is not the row %r" % (reading, row))


def close_all(*parts):
    """Closes the runs, subscribers and brokers of a case that were made (None: not made)."""
    for part in parts:
        if part:
            part.close()


def logger_publishes_and_records_until_sigterm():
    """With DISPLAY unset and no pictures or fonts: the simulator's readings go to the broker and
    to the file alike; SIGTERM ends it with status 0, the port closed, every reading delivered
    and "offline" retained."""
    broker = Broker()
    subscriber = run = None
    try:
        subscriber = Subscriber(broker.start(), PREFIX + "/#")
        csv = os.path.join(tempfile.gettempdir(), "tqr350-logger-%d.csv" % os.getpid())
        run = LoggerRun(["--record", csv, "--publish", broker.url(PREFIX)])
        run.stdout.wait_for(("MQTT: connected to 127.0.0.1:%d" % broker.port).encode())
        for reading in subscriber.wait_for_readings(READINGS, 10):
            check_reading_values(reading, SIMULATED_VALUES)
        check(subscriber.payloads(STATUS)[:1] == [b"online"], "no online: %r" % subscriber.payloads(STATUS))
        run.end_with(signal.SIGTERM)
        broker.wait_for_retained(STATUS, b"offline")
        check_published_as_recorded(subscriber.readings(READINGS), rows_of(csv))
        os.remove(csv)
    finally:
        close_all(run, subscriber, broker)


def logger_ends_at_once_beside_a_silent_broker():
    """A broker that takes the connection and never answers: the logger says so after the
    connect's 5 s, and SIGTERM ends it cleanly without waiting for the broker, saying what was
    not delivered and why."""
    silent = SilentBroker()
    run = None
    try:
        run = LoggerRun(["--publish", silent.url(PREFIX)])
        run.stdout.wait_for(silent.did_not_answer())
        signalled = time.monotonic()
        run.end_with(signal.SIGTERM)
        print("the logger ended %.2f s after SIGTERM" % (time.monotonic() - signalled))
        lines = run.stdout.snapshot()
        check(lines.count(silent.did_not_answer()) == 1, "stdout:\n%s" % run.stdout.dump())
        check(not [line for line in lines if b"connection lost" in line], "stdout:\n%s" % run.stdout.dump())
        undelivered = [line for line in lines if b"not delivered" in line]
        check(len(undelivered) == 1 and undelivered[0].endswith(
            b" not delivered: no connection (the broker did not answer within 5 s)"), "stdout:\n%s" % run.stdout.dump())
    finally:
        close_all(run, silent)


def panel_closes_at_once_beside_a_silent_broker():
    """The panel publishing to a broker that never answers closes on request without waiting
    for it."""
    silent = SilentBroker()
    run = None
    try:
        run = PanelRun(SIMULATED, ["--port", PORT, "--publish", silent.url(PREFIX)])
        run.stdout.wait_for(silent.did_not_answer())
        asked = time.monotonic()
        status = run.close_window()
        print("the panel ended %.2f s after the close request" % (time.monotonic() - asked))
        check(status == 0, "exit status %s; stdout:\n%s" % (status, run.stdout.dump()))
    finally:
        close_all(run, silent)


def logger_waits_for_a_late_port_and_a_late_broker():
    """The port is plugged in and the broker started after the logger: it opens the port once
    listed, keeps the readings meanwhile and sends them in order once the broker is there;
    SIGINT ends it as SIGTERM does."""
    broker = Broker()
    run = subscriber = None
    try:
        run = LoggerRun(["--publish", broker.url(PREFIX)], listed=False)
        run.stdout.wait_for(b"Waiting for " + PORT.encode())
        check(run.stdout.count(b"Serial_win::clear() ttyUSB0 port") == 0, "opened a port that is not there")
        run.plug_in()
        run.stdout.wait_for(b"Serial_win::clear() ttyUSB0 port")
        broker.start()
        subscriber = Subscriber(broker, READINGS)
        readings = subscriber.wait_for_readings(READINGS, 5)
        for reading in readings:
            check_reading_values(reading, SIMULATED_VALUES)
        times = [reading["time"] for reading in readings]
        check(times == sorted(times), "readings out of order: %r" % times)
        run.end_with(signal.SIGINT)
        broker.wait_for_retained(STATUS, b"offline")
    finally:
        close_all(run, subscriber, broker)


# Arguments after the program's name, and the line that refuses them (the command line's on
# stderr, followed by a line that names --help; the publishing's on stdout).
REFUSED = [
    (["--no-window"], b"Error: --no-window needs --port NAME"),
    (["--no-window", "--record", "FILE"], b"Error: --no-window needs --port NAME"),
    (["--no-window", "--port", PORT], b"Error: --no-window needs --record FILE, --publish URL, --influx URL, --metrics [HOST:]PORT or --web [HOST:]PORT"),
    (["--no-window", "--no-window", "--port", PORT, "--record", "FILE"], b"Error: --no-window given twice"),
    (["--mqtt-ca", "CA"], b"Error: --mqtt-ca needs --publish URL or --subscribe URL"),
    (["--mqtt-password-file", "PW", "--record", "FILE"], b"Error: --mqtt-password-file needs --publish URL or --subscribe URL"),
    (["--publish"], b"Error: --publish needs a URL"),
    (["--publish", "mqtt://h/p", "--publish", "mqtt://h/q"], b"Error: --publish given twice"),
    (["--publish", "http://h/p"], b"Error: Cannot publish to http://h/p: the scheme 'http' is neither mqtt:// nor mqtts://"),
    (["--publish", "mqtt:///p"], b"Error: "),
    (["--publish", "mqtt://h"], b"Error: "),
    (["--publish", "mqtt://h/"], b"Error: "),
    (["--publish", "mqtt://h:0/p"], b"Error: "),
    (["--publish", "mqtt://u:secret@h/p"], b"Error: "),
    (["--publish", "mqtt://h/p", "--mqtt-ca", "CA"], b"Error: "),
    (["--publish", "mqtts://h/p", "--mqtt-ca", "MISSING"], b"Error: "),
    (["--publish", "mqtt://u@h/p", "--mqtt-password-file", "MISSING"], b"Error: "),
    (["--publish", "mqtt://u@h/p", "--mqtt-password-file", "EMPTY"], b"Error: "),
    (["--publish", "mqtt://u@h/p", "--mqtt-password-file", "/dev/zero"],
     b"Error: Cannot read the password file /dev/zero: it is not a regular file"),
    (["--publish", "mqtt://u@h/p", "--mqtt-password-file", "FIFO"],
     b"Error: Cannot read the password file FIFO: it is not a regular file"),
    (["--publish", "mqtts://h/p", "--mqtt-cert", "CERT", "--mqtt-key", "OPEN_KEY"],
     b"Error: Cannot use the key OPEN_KEY: it is readable by others (mode 0644); chmod 600 OPEN_KEY"),
    (["--publish", "mqtts://h/p", "--mqtt-cert", "CERT"], b"Error: --mqtt-cert needs --mqtt-key FILE, its private key"),
    (["--publish", "mqtts://h/p", "--ha-discovery"], b"Error: --ha-discovery needs --port NAME"),
    (["--publish", "mqtt://h/p", "--spool", "CA/spool"], b"Error: Cannot use the spool folder CA/spool: "),
    (["--spool", "DIR", "--metrics", "9999"], b"Error: --spool needs --publish URL or --influx URL"),
    (["--publish", "mqtt://h/p", "--spool-max", "5"], b"Error: --spool-max needs --spool DIR"),
    (["--publish", "mqtt://h/p", "--spool", "S", "--spool-max", "0"],
     b"Error: --spool-max takes a number of readings from 1 to 100000000, not '0'"),
    (["--publish", "mqtt://h,/p"], b"Error: Cannot publish to mqtt://h,/p: the URL has no host"),
    (["--publish", "mqtt://h/$SYS/x"], b"Error: Cannot publish to mqtt://h/$SYS/x: the topic prefix '$SYS/x' begins with '$'"),
    (["--publish", "mqtt://h/$" + "x" * 70000], b"Error: Cannot publish to mqtt://h/$" + b"x" * 110 + b"...: "),
]


def refused_options_end_the_start():
    """Each refused combination, in the panel and in the logger, with and without a recording:
    exit status 2 with its one line, before any port, file or window (no DISPLAY: the display
    check would say status 1)."""
    work = tempfile.mkdtemp(prefix="tqr350-refused-")
    try:
        open(os.path.join(work, "CA"), "w").close()
        open(os.path.join(work, "PW"), "w").close()
        open(os.path.join(work, "EMPTY"), "w").close()
        os.mkfifo(os.path.join(work, "FIFO"))
        with open(os.path.join(work, "CERT"), "w") as stream:
            stream.write("-----BEGIN CERTIFICATE-----\nMIIB\n-----END CERTIFICATE-----\n")
        with open(os.path.join(work, "OPEN_KEY"), "w") as stream:
            stream.write("-----BEGIN PRIVATE KEY-----\nMIIB\n-----END PRIVATE KEY-----\n")
        os.chmod(os.path.join(work, "OPEN_KEY"), 0o644)
        failures = []
        for arguments, line in REFUSED:
            for extra in ([], ["--no-window", "--port", PORT, "--record", "rows.csv"]):
                if extra and ("--no-window" in arguments or "--record" in arguments or arguments == ["--publish"]
                              or "--ha-discovery" in arguments):
                    continue
                command = [env_path("TQR350_PANEL")] + arguments + extra
                result = subprocess.run(command, cwd=work, stdout=subprocess.PIPE, stderr=subprocess.PIPE,
                                        stdin=subprocess.DEVNULL, env=without_display(), timeout=WAIT)
                said = (result.stdout + result.stderr).split(b"\n")
                refusal = [text for text in said if text.startswith(b"Error: ")]
                # An echo of what was typed is cut to a line's length.
                if (result.returncode != 2 or len(refusal) != 1 or not refusal[0].startswith(line)
                        or len(refusal[0]) > 400 or os.path.exists(os.path.join(work, "rows.csv"))):
                    failures.append("%s: status %s, said %r" % (arguments + extra, result.returncode, refusal))
        check(not failures, "\n".join(failures))
    finally:
        shutil.rmtree(work, ignore_errors=True)


def panel_publishes_what_it_shows():
    """The panel with --publish and --record: every reading it shows is published with the
    time and values of its row."""
    broker = Broker()
    subscriber = run = None
    csv = os.path.join(tempfile.gettempdir(), "tqr350-panel-publish-%d.csv" % os.getpid())
    try:
        subscriber = Subscriber(broker.start(), READINGS)
        run = PanelRun(SIMULATED, ["--port", PORT, "--record", csv, "--publish", broker.url(PREFIX)])
        run.stdout.wait_for(run.connect_line())
        run.wait_for_steady_readout()
        for reading in subscriber.wait_for_readings(READINGS, 10):
            check_reading_values(reading, SIMULATED_VALUES)
        run.close_window()
        broker.wait_for_retained(STATUS, b"offline")
        check_published_as_recorded(subscriber.readings(READINGS), rows_of(csv))
    finally:
        close_all(run, subscriber, broker)
        if os.path.exists(csv):
            os.remove(csv)


def logger_publishes_each_limit_change_to_alarms():
    """--limit with --publish: each time C1 leaves its band and comes back, the console line and
    one JSON object on PREFIX/alarms with the value that did it; the readings stay absolute."""
    broker = Broker()
    subscriber = run = None
    alarms = PREFIX + "/alarms"
    try:
        subscriber = Subscriber(broker.start(), PREFIX + "/#")
        run = LoggerRun(["--limit", "C1=:1.00", "--publish", broker.url(PREFIX)])
        run.stdout.wait_for(("MQTT: connected to 127.0.0.1:%d" % broker.port).encode())
        subscriber.wait_for_readings(READINGS, 3)
        run.simulator.command("values 1.53,2.10,1.15,-0.59")
        run.stdout.wait_for(b"C1 above 1.00 V: 1.53 V")
        run.simulator.command("values " + SIMULATED)
        run.stdout.wait_for(b"C1 back within ..1.00 V")
        changes = subscriber.wait_for_readings(alarms, 2)
        check(len(changes) == 2, "expected two alarms, got %r" % subscriber.payloads(alarms))
        for change, state, value in [(changes[0], "above", 1.53), (changes[1], "within", 0.53)]:
            check(change["channel"] == "C1" and change["state"] == state and change["value"] == value and
                  change["band"] == {"low": None, "high": 1.0} and change["time"][:2] == "20",
                  "unexpected alarm %r" % change)
        check(any(reading["C1"] == 1.53 for reading in subscriber.readings(READINGS)),
              "the readings lack the values beyond the limit")
        run.end_with(signal.SIGTERM)
    finally:
        close_all(run, subscriber, broker)


def logger_gives_one_alarm_for_a_value_hovering_at_an_end():
    """C1 alternating 2.01 / 2.00 against --limit C1=1.00:2.00 (its dead band by default
    0.01 V): one line and one alarm on leaving, none while it hovers, and one return once C1
    is well inside."""
    broker = Broker()
    subscriber = run = None
    alarms = PREFIX + "/alarms"
    try:
        subscriber = Subscriber(broker.start(), PREFIX + "/#")
        inside = "1.53,2.10,1.15,-0.59"
        run = LoggerRun(["--limit", "C1=1.00:2.00", "--publish", broker.url(PREFIX)], start=inside)
        run.stdout.wait_for(("MQTT: connected to 127.0.0.1:%d" % broker.port).encode())
        subscriber.wait_for_readings(READINGS, 3)
        run.simulator.command("pause")
        hovering = lambda: [r for r in subscriber.readings(READINGS) if r["C1"] in (2.00, 2.01)]
        burst = "".join("A %s\\r\\nB 2.10\\r\\nC 1.15\\r\\nD -0.59\\r\\n" % value for value in ("2.01", "2.00"))
        for chunk in range(1, 6):  # a few at a time, each taken before the next
            run.simulator.command("raw " + burst * 10)
            wait_until("%d hovering readings" % (20 * chunk), lambda: len(hovering()) >= 20 * chunk)
        run.simulator.command("values " + inside)
        run.simulator.command("resume")
        run.stdout.wait_for(b"C1 back within 1.00..2.00 V")
        changes = subscriber.wait_for_readings(alarms, 2)
        check([(change["state"], change["value"]) for change in changes] == [("above", 2.01), ("within", 1.53)],
              "expected one alarm and one return, got %r" % subscriber.payloads(alarms))
        limit_lines = [line for line in run.stdout.snapshot() if line.startswith(b"C1 ")]
        check(limit_lines == [b"C1 above 2.00 V: 2.01 V", b"C1 back within 1.00..2.00 V"],
              "unexpected limit lines %r" % limit_lines[:10])
        run.end_with(signal.SIGTERM)
    finally:
        close_all(run, subscriber, broker)


CASES = {case.__name__: case for case in [logger_publishes_and_records_until_sigterm,
                                          logger_publishes_each_limit_change_to_alarms,
                                          logger_gives_one_alarm_for_a_value_hovering_at_an_end,
                                          logger_waits_for_a_late_port_and_a_late_broker,
                                          refused_options_end_the_start, panel_publishes_what_it_shows,
                                          logger_ends_at_once_beside_a_silent_broker,
                                          panel_closes_at_once_beside_a_silent_broker]}

if __name__ == "__main__":
    sys.exit(run_cases(CASES, sys.argv))
