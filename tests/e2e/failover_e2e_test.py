"""End-to-end runs of a logger that must lose nothing: a list of brokers it fails over to, and
a spool on disk (--spool DIR) that keeps the readings through an outage and a SIGKILL. Real
mosquitto brokers on loopback; subscribers with persistent sessions, so that what a broker
took while they were away reaches them when they are back.

Usage: failover_e2e_test.py CASE
"""

import os
import shutil
import signal
import subprocess
import sys
import tempfile
import time

from lab_servers import STARTUP_WAIT, InfluxDB
from logger_e2e_test import PORT, PREFIX, READINGS, LoggerRun, close_all, rows_of
from mqtt_broker import Broker
from panel_harness import LineLog, TestFailure, check, env_path, run_cases, stop_process, wait_until


def persistent_broker():
    """A mosquitto that keeps its sessions and queued messages across a clean stop, however
    many readings are queued for a subscriber that is away."""
    broker = Broker()
    with open(broker.config, "a") as stream:
        stream.write("persistence true\npersistence_location %s/\nmax_queued_messages 0\n"
                     "max_inflight_messages 0\n" % broker.folder)
    return broker


class SessionSubscriber:
    """mosquitto_sub with a persistent session (-c) on the readings, QoS 1: it reconnects by
    itself after its broker comes back and then gets what was queued for it."""

    def __init__(self, broker, name, wait_for_session=True):
        self.process = subprocess.Popen(
            [env_path("TQR350_MOSQUITTO_SUB"), "-h", "127.0.0.1", "-p", str(broker.port), "-t", READINGS, "-q", "1",
             "-c", "-i", name],
            stdout=subprocess.PIPE, stderr=subprocess.DEVNULL, stdin=subprocess.DEVNULL)
        self.lines = LineLog(self.process.stdout, name)
        # The session exists once the broker has it: a first connect, seen by the broker's log
        # (or else by a first message: wait_for_session=False).
        if wait_for_session:
            wait_until("the session of %s" % name, lambda: name.encode() in broker_log(broker))

    def readings(self):
        import json
        return [json.loads(line) for line in self.lines.snapshot() if line.strip()]

    def close(self):
        stop_process(self.process)


def broker_log(broker):
    try:
        with open(os.path.join(broker.folder, "broker.log"), "rb") as stream:
            return stream.read()
    except OSError:
        return b""


def check_in_order(readings, what):
    """A broker's readings come in the order sent; a reading sent again (after a lost link or a
    kill) may repeat, never step back past another."""
    keys = [(reading["time"], reading["seq"]) for reading in readings]
    seen = set()
    last = None
    for key in keys:
        if key in seen:
            continue
        check(last is None or key[0] >= last[0], "%s: %r came after %r" % (what, key, last))
        seen.add(key)
        last = key


def first_occurrences(readings):
    seen, out = set(), []
    for reading in readings:
        key = (reading["time"], reading["seq"])
        if key not in seen:
            seen.add(key)
            out.append(reading)
    return out


def check_every_row_received(rows, readings, may_miss=()):
    """Every recorded row came, once or more, with its values; the first copies in the rows'
    order. may_miss: times of rows that may be absent (read the instant the logger was killed)."""
    received = first_occurrences(readings)
    times = [reading["time"] for reading in received]
    by_time = {reading["time"]: reading for reading in received}
    missing = [row[0] for row in rows if row[0] not in by_time and row[0] not in may_miss]
    check(not missing, "%d of %d recorded readings never arrived, first %r" % (len(missing), len(rows), missing[:5]))
    for row in rows:
        reading = by_time.get(row[0])
        if reading:
            check(["%.2f" % reading[c] for c in ("C1", "C2", "C3", "C4")] == row[1:],
                  "the reading %r is not the row %r" % (reading, row))
    recorded = [row[0] for row in rows if row[0] in by_time]
    check([t for t in times if t in set(recorded)] == recorded, "the readings came in another order than recorded")


def line_with(log, text):
    """Waits for a line of log that holds text; returns it."""
    return wait_until("a line with %r" % text, lambda: next((line for line in log.snapshot() if text in line), None))


def connected_line(broker):
    return ("MQTT: connected to 127.0.0.1:%d" % broker.port).encode()


def logger_fails_over_to_the_second_broker_and_back():
    """Two brokers in the URL: the first stopped, the logger goes on with the second; the
    second stopped after the first is back, it returns to the first. Each change is one line;
    every reading reaches one broker or both, in order, none lost."""
    first, second = persistent_broker(), persistent_broker()
    run = on_first = on_second = None
    work = tempfile.mkdtemp(prefix="tqr350-failover-")
    try:
        first.start()
        second.start()
        on_first = SessionSubscriber(first, "count-first")
        on_second = SessionSubscriber(second, "count-second")
        csv = os.path.join(work, "rows.csv")
        url = "mqtt://127.0.0.1:%d,127.0.0.1:%d/%s" % (first.port, second.port, PREFIX)
        run = LoggerRun(["--record", csv, "--publish", url], rate=50)
        run.stdout.wait_for(connected_line(first))
        wait_until("readings on the first broker", lambda: len(on_first.readings()) >= 20)
        first.stop()
        run.stdout.wait_for(connected_line(second))
        wait_until("readings on the second broker", lambda: len(on_second.readings()) >= 20)
        first.start()
        second.stop()
        wait_until("the logger back on the first broker", lambda: run.stdout.count(connected_line(first)) >= 2)
        count = len(on_first.readings())
        wait_until("more readings on the first broker", lambda: len(on_first.readings()) >= count + 20)
        second.start()  # its subscriber's session gets what the second broker took
        run.end_with(signal.SIGTERM)
        rows = rows_of(csv)
        both = lambda: on_first.readings() + on_second.readings()
        wait_until("every reading at one broker or the other",
                   lambda: {r["time"] for r in both()} >= {row[0] for row in rows})
        check_in_order(on_first.readings(), "the first broker")
        check_in_order(on_second.readings(), "the second broker")
        # Together every row, with its values; which broker took it depends on the timing.
        check_every_row_received(rows, sorted(first_occurrences(both()), key=lambda r: r["time"]))
        said = [line for line in run.stdout.snapshot() if line.startswith(b"MQTT: ")]
        losses = [line for line in said if b"connection lost" in line]
        check(len(losses) == 2 and all(b"trying the broker at" in line for line in losses),
              "not one line per change:\n%s" % b"\n".join(said).decode())
    finally:
        close_all(run, on_first, on_second, first, second)
        shutil.rmtree(work, ignore_errors=True)


def spool_keeps_readings_through_an_outage_and_a_kill():
    """The broker away for about 12 s at 100 readings a second; the logger is killed (SIGKILL)
    in the middle and started again with the same spool. Once the broker is back every reading
    of both runs arrives, in order; only a reading read the very instant of the kill may be
    missing (it had not reached the spool yet)."""
    broker = persistent_broker()
    run = again = subscriber = None
    work = tempfile.mkdtemp(prefix="tqr350-spool-")
    try:
        broker.start()
        subscriber = SessionSubscriber(broker, "count-spool")
        csv = os.path.join(work, "rows.csv")
        spool = os.path.join(work, "spool")
        arguments = ["--record", csv, "--publish", "mqtt://127.0.0.1:%d/%s" % (broker.port, PREFIX), "--spool", spool]
        run = LoggerRun(arguments, rate=100)
        run.stdout.wait_for(connected_line(broker))
        wait_until("readings delivered", lambda: len(subscriber.readings()) >= 50)
        broker.stop()
        line_with(run.stdout, b"MQTT: connection lost")
        time.sleep(6)
        run.logger.kill()
        run.logger.wait()
        first_rows = rows_of(csv)
        again = LoggerRun(arguments, rate=100)
        line_with(again.stdout, b"from the spool")
        time.sleep(6)
        broker.start()
        again.stdout.wait_for(connected_line(broker))
        wait_until("readings of the second run", lambda: len(rows_of(csv)) >= len(first_rows) + 100)
        again.end_with(signal.SIGTERM)
        rows = rows_of(csv)
        check(len(rows) > 1000, "only %d readings were recorded" % len(rows))
        wait_until("every recorded reading", lambda: {r["time"] for r in subscriber.readings()} >=
                   {row[0] for row in rows} - {first_rows[-1][0]}, timeout=120)
        check_in_order(subscriber.readings(), "the broker")
        check_every_row_received(rows, subscriber.readings(), may_miss={first_rows[-1][0]})
    finally:
        close_all(run, again, subscriber, broker)
        shutil.rmtree(work, ignore_errors=True)


def full_spool_drops_the_oldest_and_says_so():
    """--spool-max 200 and the broker away: the oldest readings are dropped, the count said once
    the broker is back, and the 200 newest delivered in order."""
    broker = persistent_broker()
    run = subscriber = None
    work = tempfile.mkdtemp(prefix="tqr350-spool-full-")
    try:
        broker.start()
        subscriber = SessionSubscriber(broker, "count-full")
        url = "mqtt://127.0.0.1:%d/%s" % (broker.port, PREFIX)
        csv = os.path.join(work, "rows.csv")
        run = LoggerRun(["--record", csv, "--publish", url, "--spool", os.path.join(work, "spool"), "--spool-max", "200"],
                        rate=100)
        run.stdout.wait_for(connected_line(broker))
        broker.stop()
        line_with(run.stdout, b"MQTT: connection lost")
        time.sleep(4)  # about 400 readings: the spool holds 200
        broker.start()
        dropped = line_with(run.stdout, b"dropped: the spool")
        check(b"holds at most 200" in dropped, "said %r" % dropped)
        run.end_with(signal.SIGTERM)
        last = rows_of(csv)[-1][0]
        wait_until("the last reading", lambda: last in {r["time"] for r in subscriber.readings()})
        numbers = [reading["seq"] for reading in first_occurrences(subscriber.readings())]
        check(numbers == sorted(numbers), "out of order: %r" % numbers[:30])
        # What did not arrive is what the lines said was dropped, to the reading.
        said = sum(int(line.split()[1]) for line in run.stdout.snapshot() if b"dropped: the spool" in line)
        missing = len(set(range(1, numbers[-1] + 1)) - set(numbers))
        check(said == missing and missing > 0, "%d readings said dropped, %d missing; the logger said:\n%s"
              % (said, missing, run.stdout.dump()))
    finally:
        close_all(run, subscriber, broker)
        shutil.rmtree(work, ignore_errors=True)


def influx_spool_keeps_readings_through_an_outage_and_a_kill():
    """The same outage against InfluxDB: the database away for about 12 s at 100 readings a
    second, the logger killed in the middle and started again with the same spool. Afterwards
    the database holds every recorded reading, exact and in order (a point written twice is
    the same point), but perhaps the one read the instant of the kill."""
    from outlets_e2e_test import epoch_milliseconds
    database = InfluxDB()
    run = again = None
    work = tempfile.mkdtemp(prefix="tqr350-influx-spool-")
    try:
        database.start()
        where = ("127.0.0.1:%d" % database.port).encode()
        csv = os.path.join(work, "rows.csv")
        arguments = ["--record", csv, "--influx", database.write_url(), "--spool", os.path.join(work, "spool")]
        run = LoggerRun(arguments, rate=100)
        run.stdout.wait_for(b"InfluxDB: writing to " + where, timeout=STARTUP_WAIT)
        database.stop()
        line_with(run.stdout, b"InfluxDB: cannot write to " + where)
        time.sleep(6)
        run.logger.kill()
        run.logger.wait()
        first_rows = rows_of(csv)
        again = LoggerRun(arguments, rate=100)
        line_with(again.stdout, b"from the spool")
        time.sleep(6)
        database.start()
        again.stdout.wait_for(b"InfluxDB: writing to " + where, timeout=STARTUP_WAIT)
        wait_until("readings of the second run", lambda: len(rows_of(csv)) >= len(first_rows) + 100)
        again.end_with(signal.SIGTERM)
        rows = rows_of(csv)
        check(len(rows) > 1000, "only %d readings were recorded" % len(rows))
        wanted = [(epoch_milliseconds(row[0]), PORT, ["%.2f" % float(value) for value in row[1:]]) for row in rows]
        got = lambda: [(point[0] // 1000, point[1], ["%.2f" % value for value in point[2]])
                       for point in database.points()]
        wait_until("the database to show every row", lambda: len(got()) >= len(wanted) - 1, timeout=30)
        points = got()
        # The read of the kill's instant may be half delivered: its reading recorded but not yet
        # in the spool (its point missing), or in the spool before its row was written (a point
        # between the two runs' rows that no row has). Nothing else may differ.
        last_of_first = epoch_milliseconds(first_rows[-1][0])
        first_of_second = wanted[len(first_rows)][0] if len(wanted) > len(first_rows) else float("inf")
        unrecorded = [p for p in points if p not in wanted and last_of_first < p[0] < first_of_second]
        check(len(unrecorded) <= 2, "%d points between the runs that no row has" % len(unrecorded))
        points = [p for p in points if p not in unrecorded]
        if len(points) == len(wanted) - 1:  # only the reading of the kill's instant may be missing
            wanted.remove((last_of_first, PORT, ["%.2f" % float(value) for value in first_rows[-1][1:]]))
        check(points == wanted, "%d points, %d rows; first difference %r" % (
            len(points), len(wanted), next(((p, w) for p, w in zip(points, wanted) if p != w), None)))
    finally:
        close_all(run, again, database)
        shutil.rmtree(work, ignore_errors=True)


class SilentDatabase:
    """A loopback server that takes a write and never answers it: the logger's write hangs
    until its time-out."""

    def __init__(self):
        import socket
        import threading
        self.listener = socket.socket()
        self.listener.bind(("127.0.0.1", 0))
        self.listener.listen(8)
        self.port = self.listener.getsockname()[1]
        self.requests = 0
        self.connections = []
        self.closed = False
        threading.Thread(target=self._serve, daemon=True).start()

    def _serve(self):
        import threading
        while not self.closed:
            try:
                connection, _ = self.listener.accept()
            except OSError:
                return
            self.connections.append(connection)
            threading.Thread(target=self._read, args=(connection,), daemon=True).start()

    def _read(self, connection):
        try:
            while connection.recv(65536):
                self.requests = max(self.requests, 1)
        except OSError:
            pass

    def write_url(self):
        return "http://127.0.0.1:%d/write?db=lab" % self.port

    def close(self):
        self.closed = True
        for connection in [self.listener] + self.connections:
            connection.close()


def influx_spool_keeps_readings_taken_while_a_write_hangs():
    """A database that takes a write and never answers: the readings that come while the write
    hangs go into the spool as they come, so that the logger killed then and started again
    against a working database writes every one of them (but perhaps the one read the instant
    of the kill)."""
    from outlets_e2e_test import epoch_milliseconds
    silent = SilentDatabase()
    database = InfluxDB()
    run = again = None
    work = tempfile.mkdtemp(prefix="tqr350-influx-hang-")
    try:
        database.start()
        csv = os.path.join(work, "rows.csv")
        spool = ["--spool", os.path.join(work, "spool")]
        run = LoggerRun(["--record", csv, "--influx", silent.write_url()] + spool, rate=100)
        wait_until("the first write to the silent database", lambda: silent.requests > 0)
        # Well inside the write's time-out: readings taken while it hangs.
        hanging_from = len(rows_of(csv))
        wait_until("readings while the write hangs", lambda: len(rows_of(csv)) >= hanging_from + 50)
        run.logger.kill()
        run.logger.wait()
        rows = rows_of(csv)
        check(not any(b"cannot write" in line for line in run.stdout.snapshot()),
              "the write ended before the kill: the case did not hang")
        again = LoggerRun(["--record", os.path.join(work, "again.csv"), "--influx", database.write_url()] + spool)
        line_with(again.stdout, b"from the spool")
        again.stdout.wait_for(("InfluxDB: writing to 127.0.0.1:%d" % database.port).encode(), timeout=STARTUP_WAIT)
        # The spool goes out first, in order: once a reading of the second run is there, so is
        # everything the first had spooled.
        last = epoch_milliseconds(rows[-1][0])
        wait_until("a reading of the second run in the database",
                   lambda: any(point[0] // 1000 > last for point in database.points()))
        stored = {(point[0] // 1000, point[1], tuple("%.2f" % value for value in point[2]))
                  for point in database.points()}
        wanted = [(epoch_milliseconds(row[0]), PORT, tuple("%.2f" % float(value) for value in row[1:])) for row in rows]
        missing = [point for point in wanted[:-1] if point not in stored]  # the last: read the instant of the kill
        check(not missing, "%d of %d readings of the killed run are not in the database, the first %r" % (
            len(missing), len(wanted), missing[:3]))
        again.end_with(signal.SIGTERM)
    finally:
        close_all(run, again, database)
        silent.close()
        shutil.rmtree(work, ignore_errors=True)


CASES = {case.__name__: case for case in [logger_fails_over_to_the_second_broker_and_back,
                                          spool_keeps_readings_through_an_outage_and_a_kill,
                                          full_spool_drops_the_oldest_and_says_so,
                                          influx_spool_keeps_readings_through_an_outage_and_a_kill,
                                          influx_spool_keeps_readings_taken_while_a_write_hangs]}

if __name__ == "__main__":
    sys.exit(run_cases(CASES, sys.argv))
