"""End-to-end runs of the outlets that speak HTTP: --metrics scraped by Debian's Prometheus, in
the logger and in the panel; --influx writing to Debian's InfluxDB and VictoriaMetrics, across a
restart of the database; the refusals at start, and clients that misbehave.

Usage: outlets_e2e_test.py CASE   (the test registration runs each case as its own test)
"""

import datetime
import os
import shutil
import signal
import socket
import subprocess
import sys
import tempfile
import time
import urllib.error

from lab_servers import STARTUP_WAIT, InfluxDB, Prometheus, VictoriaMetrics, http_get
from logger_e2e_test import PORT, LoggerRun, close_all, rows_of, without_display
from mqtt_broker import Broker, free_loopback_port
from panel_harness import WAIT, PanelRun, TestFailure, check, env_path, run_cases, wait_until

VALUES = "0.53,2.10,-1.15,1.15"
EXPECTED = {"C1": 0.53, "C2": 2.10, "C3": -1.15, "C4": 1.15}


def logger_run(arguments, simulator_options=()):
    return LoggerRun(arguments, simulator_options=simulator_options, start=VALUES)


def scraped_values(prometheus):
    """The channels' values Prometheus has from its last scrape, by channel."""
    return {labels["channel"]: float(value) for labels, value in prometheus.query("tqr350_channel_volts")
            if labels.get("port") == PORT}


def check_scrape(prometheus):
    values = wait_until("Prometheus to hold the four channels", lambda: len(scraped_values(prometheus)) == 4 and
                        scraped_values(prometheus), timeout=STARTUP_WAIT)
    check(values == EXPECTED, "Prometheus holds %r, not %r" % (values, EXPECTED))
    open_now = prometheus.query('tqr350_port_open{port="%s"}' % PORT)
    check([value for _, value in open_now] == ["1"], "port open: %r" % open_now)
    wait_until("readings counted", lambda: [float(v) for _, v in prometheus.query("tqr350_readings_total")][:1] and
               float(prometheus.query("tqr350_readings_total")[0][1]) > 0)


def metrics_scraped_by_prometheus_from_the_logger():
    """Prometheus scrapes the logger's /metrics: the channels' values are what the simulator
    sent, the port is open, readings and recorded rows are counted."""
    port = free_loopback_port()
    prometheus = run = None
    csv = os.path.join(tempfile.gettempdir(), "tqr350-metrics-%d.csv" % os.getpid())
    try:
        run = logger_run(["--metrics", str(port), "--record", csv])
        run.stdout.wait_for(b"Serial_win::clear() ttyUSB0 port")
        prometheus = Prometheus(["127.0.0.1:%d" % port]).start()
        check_scrape(prometheus)
        wait_until("recorded rows counted", lambda: prometheus.query("tqr350_recorded_rows_total") and
                   float(prometheus.query("tqr350_recorded_rows_total")[0][1]) > 0)
        run.end_with(signal.SIGTERM)
    finally:
        close_all(run, prometheus)
        if os.path.exists(csv):
            os.remove(csv)


def metrics_scraped_by_prometheus_from_the_panel():
    """The same from the panel's window, on HOST:PORT."""
    port = free_loopback_port()
    prometheus = run = None
    try:
        run = PanelRun(VALUES, ["--port", PORT, "--metrics", "127.0.0.1:%d" % port])
        run.stdout.wait_for(run.connect_line())
        prometheus = Prometheus(["127.0.0.1:%d" % port]).start()
        check_scrape(prometheus)
        run.close_window()
    finally:
        close_all(run, prometheus)


def metrics_page(port):
    """The logger's metrics page as {sample line without value: value}."""
    status, page = http_get("http://127.0.0.1:%d/metrics" % port, timeout=WAIT)
    check(status == 200, "/metrics answered %s" % status)
    return dict(line.rsplit(" ", 1) for line in page.decode().splitlines() if line and not line.startswith("#"))


def metrics_follow_unreadable_channels_and_the_mqtt_link():
    """A channel whose line cannot be read has no value on the page while the others keep
    theirs; publishing, the page shows the MQTT link up, then down with readings queued
    while the broker is away, and up again with the queue emptied once it is back."""
    port = free_loopback_port()
    broker = Broker().start()
    run = None
    try:
        # Every burst's third line is "C ERR": C3 is never readable, no reading is complete.
        run = logger_run(["--metrics", str(port), "--publish", broker.url("lab/tqr350")],
                         simulator_options=["--bad-line", "--fault-every", "1"])
        run.stdout.wait_for(b"Serial_win::clear() ttyUSB0 port")
        run.stdout.wait_for(("MQTT: connected to 127.0.0.1:%d" % broker.port).encode())
        channel = 'tqr350_channel_volts{port="%s",channel="%%s"}' % PORT
        wait_until("C1, C2 and C4 on the page", lambda: all(channel % c in (quietly(metrics_page, port) or {})
                                                               for c in ("C1", "C2", "C4")))
        page = metrics_page(port)
        values = {c: page.get(channel % c) for c in ("C1", "C2", "C3", "C4")}
        check(values == {"C1": "0.53", "C2": "2.10", "C3": None, "C4": "1.15"}, "the channels: %r" % values)
        check(page.get("tqr350_readings_total") == "0", "readings without C3: %r" % page.get("tqr350_readings_total"))
        check(int(page["tqr350_unreadable_lines_total"]) > 0, "no unreadable line counted")
        check(page.get("tqr350_mqtt_connected") == "1" and page.get("tqr350_mqtt_dropped_readings_total") == "0",
              "the link: %r" % {k: v for k, v in page.items() if "mqtt" in k})
    finally:
        close_all(run, broker)

    # Complete readings while the broker is away wait in the queue.
    broker = Broker().start()
    run = None
    try:
        run = logger_run(["--metrics", str(port), "--publish", broker.url("lab/tqr350")])
        run.stdout.wait_for(("MQTT: connected to 127.0.0.1:%d" % broker.port).encode())
        broker.stop()
        wait_until("the link down with readings queued",
                   lambda: (quietly(metrics_page, port) or {}).get("tqr350_mqtt_connected") == "0" and
                   int(metrics_page(port)["tqr350_mqtt_queued_readings"]) > 10)
        broker.start()
        wait_until("the link up, the queue sent",
                   lambda: (quietly(metrics_page, port) or {}).get("tqr350_mqtt_connected") == "1" and
                   int(metrics_page(port)["tqr350_mqtt_queued_readings"]) < 10, timeout=WAIT + 30)
    finally:
        close_all(run, broker)


def metrics_give_each_banded_channels_limit_state():
    """With --limit C1=:0.50 and C3=-2:0 the page says C1 is above its band with its readings
    counted outside, C3 within with none; C2 and C4, without bands, have no limit lines."""
    port = free_loopback_port()
    run = None
    try:
        run = logger_run(["--metrics", str(port), "--limit", "C1=:0.50", "--limit", "C3=-2:0"])
        run.stdout.wait_for(b"C1 above 0.50 V: 0.53 V")
        state = 'tqr350_channel_limit_state{channel="%s",state="%s"}'
        outside = 'tqr350_channel_outside_band_readings_total{channel="%s"}'
        page = wait_until("C1 counted outside", lambda: [p for p in [quietly(metrics_page, port) or {}]
                                                         if int(p.get(outside % "C1", "0")) > 0])[0]
        check([page.get(state % ("C1", place)) for place in ("within", "above", "below")] == ["0", "1", "0"],
              "C1's state: %r" % {k: v for k, v in page.items() if "limit" in k})
        check([page.get(state % ("C3", place)) for place in ("within", "above", "below")] == ["1", "0", "0"],
              "C3's state: %r" % {k: v for k, v in page.items() if "limit" in k})
        check(page.get(outside % "C3") == "0", "C3 counted outside: %r" % page.get(outside % "C3"))
        check(not any('channel="C2"' in k or 'channel="C4"' in k for k in page if "limit" in k or "outside" in k),
              "a channel without a band has limit lines")
    finally:
        close_all(run)


def quietly(function, *arguments):
    """function's answer, or None while the server does not answer yet."""
    try:
        return function(*arguments)
    except OSError:
        return None


def raw_exchange(port, request, wait=5):
    """Sends request bytes and returns what the server answered before it closed (or the wait ended)."""
    with socket.create_connection(("127.0.0.1", port), timeout=wait) as connection:
        connection.sendall(request)
        answer = b""
        try:
            while True:
                chunk = connection.recv(4096)
                if not chunk:
                    break
                answer += chunk
        except socket.timeout:
            pass
        return answer


def metrics_turn_away_bad_clients():
    """Only GET /metrics is served; garbage gets 400; clients that never finish their request
    (more than the server has workers) are cut off by the time-out while the readings go on
    being recorded; then /metrics answers again. A port in use ends the start with one line."""
    port = free_loopback_port()
    run = None
    csv = os.path.join(tempfile.gettempdir(), "tqr350-bad-clients-%d.csv" % os.getpid())
    stalled = []
    try:
        run = logger_run(["--metrics", str(port), "--record", csv])
        run.stdout.wait_for(b"Serial_win::clear() ttyUSB0 port")
        c2 = b'tqr350_channel_volts{port="ttyUSB0",channel="C2"} 2.10\n'
        wait_until("the metrics page", lambda: c2 in (quietly(http_get, "http://127.0.0.1:%d/metrics" % port) or
                                                      (0, b""))[1])
        for request, answer in [(b"GET /other HTTP/1.1\r\nHost: x\r\nConnection: close\r\n\r\n", b"HTTP/1.1 404"),
                                (b"POST /metrics HTTP/1.1\r\nHost: x\r\nContent-Length: 2\r\nConnection: close\r\n\r\nab",
                                 b"HTTP/1.1 404"),
                                (b"\x00\xff\xfe GARBAGE\r\n\r\n", b"HTTP/1.1 400")]:
            got = raw_exchange(port, request)
            check(got.startswith(answer), "%r was answered %r" % (request, got[:80]))
        # Clients that send half a request and then nothing, more than the workers and the queue.
        for _ in range(16):
            connection = socket.create_connection(("127.0.0.1", port), timeout=30)
            connection.sendall(b"GET /metr")
            stalled.append(connection)
        rows_before = len(rows_of(csv))
        time.sleep(2)
        check(len(rows_of(csv)) >= rows_before + 20, "the readings stalled while clients did")
        # The server gives up on each of them after its read time-out, and closes it.
        for connection in stalled:
            check(not connection.recv(4096).startswith(b"HTTP/1.1 200"), "a half request was answered")
        status, page = http_get("http://127.0.0.1:%d/metrics" % port, timeout=WAIT)
        check(status == 200, "no page after the stalled clients")

        # A second program on the same port is refused at start.
        result = subprocess.run([env_path("TQR350_PANEL"), "--no-window", "--port", PORT, "--metrics", str(port)],
                                stdout=subprocess.PIPE, stderr=subprocess.PIPE, stdin=subprocess.DEVNULL,
                                env=without_display(), timeout=WAIT)
        lines = [line for line in (result.stdout + result.stderr).split(b"\n") if line]
        expected = ("Error: Cannot serve metrics on 127.0.0.1:%d: Address already in use" % port).encode()
        check(result.returncode == 2 and lines == [expected], "status %s, said %r" % (result.returncode, lines))
        run.end_with(signal.SIGTERM)
    finally:
        for connection in stalled:
            connection.close()
        close_all(run)
        if os.path.exists(csv):
            os.remove(csv)


def epoch_milliseconds(iso_time):
    moment = datetime.datetime.fromisoformat(iso_time)
    return (moment - datetime.datetime(1970, 1, 1, tzinfo=datetime.timezone.utc)) // datetime.timedelta(milliseconds=1)


def hundredths(text):
    return round(float(text) * 100)


def check_points_as_recorded(points, rows, distinct_times):
    """Every row has its point, in the row's millisecond, with the same values, in the same
    order; with distinct_times every point has a time of its own. The rows count up from
    VALUES, so each reading differs from all others."""
    base = [hundredths(value) for value in VALUES.split(",")]
    steps = [set(hundredths(value) - first for value, first in zip(row[1:], base)) for row in rows]
    check(all(len(step) == 1 and min(step) >= 0 for step in steps) and
          all(min(later) > min(earlier) for earlier, later in zip(steps, steps[1:])),
          "the rows do not count up from %s: %r" % (VALUES, rows[:3]))
    wanted = [(epoch_milliseconds(row[0]), PORT, ["%.2f" % float(value) for value in row[1:]]) for row in rows]
    got = [(None if point[0] is None else point[0] // 1000, point[1], ["%.2f" % value for value in point[2]])
           for point in points]
    if not distinct_times:  # readings of one millisecond may come back in any order
        wanted.sort(key=lambda point: (point[0], [float(value) for value in point[2]]))
        got.sort(key=lambda point: (point[0] is None, point[0] or 0, [float(value) for value in point[2]]))
    if got != wanted:
        missing = " ".join("%d %s" % (stamp, ",".join(values)) for stamp, _, values in
                           [row for row in wanted if row not in got][:20])
        first = next(((point, row) for point, row in zip(got, wanted) if point != row), None)
        raise TestFailure("%d points in the database, %d rows recorded; not in the database: %s; first difference "
                          "(point, row): %r" % (len(got), len(wanted), missing or "(none: the order differs)", first))
    for point, row in zip(points, rows):
        check(point[2] == [float(value) for value in row[1:]], "the point %r is not the row %r" % (point, row))
    if distinct_times:
        times = [point[0] for point in points]
        check(all(earlier < later for earlier, later in zip(times, times[1:])), "points share a time")


def database_keeps_every_reading_across_a_restart(database):
    """The logger writes to the database; the database is stopped and started again while the
    logger runs: afterwards it holds every recorded reading, exact, in order, readings of one
    millisecond included."""
    run = None
    csv = os.path.join(tempfile.gettempdir(), "tqr350-%s-%d.csv" % (database.name, os.getpid()))
    try:
        database.start()
        where = ("127.0.0.1:%d" % database.port).encode()
        # Four bursts in each write: one read completes four readings at one time, as a busy
        # machine or a fast instrument brings. Counting up, no two readings are alike.
        run = logger_run(["--influx", database.write_url(), "--record", csv],
                         simulator_options=["--bursts-per-write", "4", "--count-up"])
        run.stdout.wait_for(b"InfluxDB: writing to " + where, timeout=STARTUP_WAIT)
        wait_until("points in the database", lambda: len(database.points()) >= 20)
        database.stop()
        wait_until("the logger to say the database is away",
                   lambda: any(line.startswith(b"InfluxDB: cannot write to " + where) for line in run.stdout.snapshot()))
        time.sleep(2)  # readings wait meanwhile
        database.start()
        run.stdout.wait_for_count(b"InfluxDB: writing to " + where, 2, timeout=STARTUP_WAIT)
        run.end_with(signal.SIGTERM)
        said = [line for line in run.stdout.snapshot() if line.startswith(b"InfluxDB: ")]
        check(not any(word in line for line in said for word in (b"dropped", b"refused", b"not written")),
              "lost readings: %r" % said)
        rows = rows_of(csv)
        shared = sum(1 for earlier, later in zip(rows, rows[1:]) if earlier[0] == later[0])
        check(shared >= 20, "only %d of %d rows share their millisecond with the one before" % (shared, len(rows)))
        # A database may show what it took a moment later (VictoriaMetrics buffers for a second).
        try:
            wait_until("the database to show every row", lambda: len(database.points()) >= len(rows), timeout=15)
        except TestFailure:
            pass  # judged below, with what is missing
        try:
            check_points_as_recorded(database.points(), rows, database.distinct_times)
        except TestFailure as failure:
            raise TestFailure("%s\nthe logger said: %r\n%s said:\n%s" % (failure, said, database.name, database.log()))
    finally:
        close_all(run, database)
        if os.path.exists(csv):
            os.remove(csv)


def influxdb_keeps_every_reading_across_a_restart():
    database_keeps_every_reading_across_a_restart(InfluxDB())


def victoria_metrics_keeps_every_reading_across_a_restart():
    database_keeps_every_reading_across_a_restart(VictoriaMetrics())


# Arguments after the program's name, and the start of the one line that refuses them.
REFUSED = [
    (["--metrics"], b"Error: --metrics needs [HOST:]PORT"),
    (["--metrics", "0"], b"Error: --metrics takes [HOST:]PORT, not '0'"),
    (["--metrics", "65536"], b"Error: --metrics takes [HOST:]PORT"),
    (["--metrics", "host:"], b"Error: --metrics takes [HOST:]PORT"),
    (["--metrics", "a b:9400"], b"Error: --metrics takes [HOST:]PORT"),
    (["--metrics", "192.0.2.1:9400"], b"Error: Cannot serve metrics on 192.0.2.1:9400: "),
    (["--influx"], b"Error: --influx needs a URL"),
    (["--influx-token-file", "TOKEN"], b"Error: --influx-token-file needs --influx URL"),
    (["--influx", "ftp://h/write?db=lab"], b"Error: --influx ftp://h/write?db=lab must start with http:// or https://"),
    (["--influx", "http://h/query?db=lab"], b"Error: --influx http://h/query?db=lab must end in /write?db=NAME"),
    (["--influx", "http://h"], b"Error: --influx http://h needs a path"),
    (["--influx", "http:///write?db=lab"], b"Error: --influx http:///write?db=lab has no usable host"),
    (["--influx", "http://h/write"], b"Error: --influx http://h/write needs ?db=NAME"),
    (["--influx", "http://h/write?db="], b"Error: --influx http://h/write?db= has an empty db"),
    (["--influx", "http://h/write?db=a&db=b"], b"Error: --influx http://h/write?db=a&db=b names db twice"),
    (["--influx", "http://h:0/write?db=lab"], b"Error: --influx http://h:0/write?db=lab has a port that is not"),
    (["--influx", "http://h:x/write?db=lab"], b"Error: --influx http://h:x/write?db=lab has a port that is not"),
    (["--influx", "http://u:secret@h/write?db=lab"], b"Error: --influx http://u:secret@h/write?db=lab takes no user"),
    (["--influx", "http://h/write?db=lab&p=secret"], b"Error: --influx http://h/write?db=lab&p=secret has a query parameter p"),
    (["--influx", "http://h/write?db=lab&precision=s"], b"Error: --influx http://h/write?db=lab&precision=s asks for precision=s"),
    (["--influx", "http://h/write?db=lab#top"], b"Error: --influx http://h/write?db=lab#top holds a character"),
    (["--influx", "http://h/write?db=l\x1bb"], b"Error: --influx http://h/write?db=l\\x1Bb holds a character"),
    (["--influx", "http://h/api/v2/write?bucket=b"], b"Error: --influx http://h/api/v2/write?bucket=b needs ?org=ORG&bucket=BUCKET"),
    (["--influx", "http://h/api/v2/write?org=o&bucket=b"], b"Error: --influx with /api/v2/write needs a token"),
    (["--influx", "http://h/api/v2/write?org=o&bucket=b", "--influx-token-file", "MISSING"],
     b"Error: Cannot read the token file MISSING"),
    (["--influx", "http://h/api/v2/write?org=o&bucket=b", "--influx-token-file", "EMPTY"],
     b"Error: The token file EMPTY holds no token"),
    (["--influx", "http://h/api/v2/write?org=o&bucket=b", "--influx-token-file", "SPACED"],
     b"Error: The token file SPACED holds a token with a space or a control character"),
]


def refused_options_end_the_start():
    """Each refused option, in the panel and in the logger: exit status 2 with its one line,
    before any port, file or window; a token is never printed."""
    work = tempfile.mkdtemp(prefix="tqr350-refused-outlets-")
    try:
        open(os.path.join(work, "EMPTY"), "w").close()
        with open(os.path.join(work, "SPACED"), "w") as stream:
            stream.write("sec ret-token\n")
        failures = []
        cases = [(arguments, line, None) for arguments, line in REFUSED]
        cases.append((["--influx", "http://h/write?db=lab"], b"Error: TQR350_INFLUX_TOKEN holds a token with a space",
                      "sec\x07ret-token"))
        for arguments, line, token in cases:
            for extra in ([], ["--no-window", "--port", PORT, "--record", "rows.csv"]):
                if extra and len(arguments) == 1:
                    continue
                environment = without_display()
                if token:
                    environment["TQR350_INFLUX_TOKEN"] = token
                result = subprocess.run([env_path("TQR350_PANEL")] + arguments + extra, cwd=work,
                                        stdout=subprocess.PIPE, stderr=subprocess.PIPE, stdin=subprocess.DEVNULL,
                                        env=environment, timeout=WAIT)
                said = (result.stdout + result.stderr).split(b"\n")
                refusal = [text for text in said if text.startswith(b"Error: ")]
                if (result.returncode != 2 or len(refusal) != 1 or not refusal[0].startswith(line)
                        or b"ret-token" in result.stdout + result.stderr
                        or os.path.exists(os.path.join(work, "rows.csv"))):
                    failures.append("%s: status %s, said %r" % (arguments + extra, result.returncode, refusal))
        check(not failures, "\n".join(failures))
    finally:
        shutil.rmtree(work, ignore_errors=True)


CASES = {case.__name__: case for case in [
    metrics_scraped_by_prometheus_from_the_logger, metrics_scraped_by_prometheus_from_the_panel,
    metrics_turn_away_bad_clients, metrics_follow_unreadable_channels_and_the_mqtt_link,
    metrics_give_each_banded_channels_limit_state,
    influxdb_keeps_every_reading_across_a_restart,
    victoria_metrics_keeps_every_reading_across_a_restart, refused_options_end_the_start]}

if __name__ == "__main__":
    sys.exit(run_cases(CASES, sys.argv))
