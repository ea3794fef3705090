#!/usr/bin/env python3
"""A site on a cluster: many windowless loggers publishing to a three-node RabbitMQ cluster
(named as their list of brokers) and writing to VictoriaMetrics, each with a spool; one node
killed (SIGKILL) and brought back while they run. Then every reading is counted.

Starts the cluster (tests/e2e/rabbit_cluster.py), VictoriaMetrics and one subscriber
(mosquitto_sub, QoS 1, persistent session, lab/+/readings) on the last node; then, for each
logger, the simulator on a pseudo-terminal at the burst rate, listed as ttyUSBN, and the demo
binary as its windowless logger, recording to a file, publishing to lab/loggerN and writing
to VictoriaMetrics, with --spool. A third of the way through the span the first node (every
logger's first broker) is killed, two thirds through it is started again. After the span each
logger gets SIGTERM. It compares, per logger, the rows of its file with the distinct "seq"
received and with the distinct points in VictoriaMetrics, and prints the loggers' CPU and
memory, the time each took to fail over (from the kill to its "connected" line) and the
spool's size.

Usage: benchmarks/cluster_run.py [--build DIR] [--loggers N] [--rate HZ] [--span SECONDS]
Defaults: 64 loggers, 100 bursts a second, 180 s. Needs tqr350-demo, tqr350-simulator,
rabbitmq-server, victoria-metrics and mosquitto_sub.
"""

import argparse
import collections
import datetime
import json
import os
import re
import shutil
import signal
import subprocess
import sys
import tempfile
import time
import urllib.parse

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "tests", "e2e"))
from lab_on_one_broker import Logger, received_by_logger  # noqa: E402
from lab_servers import VictoriaMetrics, http_get  # noqa: E402
from logger_cpu import cpu_seconds, resident_mib  # noqa: E402
from panel_harness import TestFailure, line_count, stop_process, wait_until  # noqa: E402
from rabbit_cluster import RabbitCluster, rabbitmq_missing  # noqa: E402


def epoch_ms(iso_time):
    moment = datetime.datetime.fromisoformat(iso_time)
    return (moment - datetime.datetime(1970, 1, 1, tzinfo=datetime.timezone.utc)) // datetime.timedelta(milliseconds=1)


def database_points(database):
    """{port: Counter of (ms, C1 in hundredths)} of channel C1, from VictoriaMetrics' export,
    once two exports 5 s apart agree (a write just answered may not be searchable yet). A
    Counter, not a set of times: two readings of one millisecond (one read of the port) are
    two samples at one time there, and a merge of them would show."""
    last = None
    while True:
        http_get(database.base() + "/internal/force_flush")
        status, body = http_get(database.base() + "/api/v1/export?" +
                                urllib.parse.urlencode({"match[]": '{__name__="tqr350_C1"}'}), timeout=300)
        points = {}
        for line in body.decode().splitlines():
            series = json.loads(line)
            points.setdefault(series["metric"].get("port"), collections.Counter()).update(
                (ms, round(value * 100)) for ms, value in zip(series["timestamps"], series["values"]))
        if points == last:
            return points
        last = points
        time.sleep(5)


def recorded_points(csv):
    """Counter of (ms, C1 in hundredths) of a logger's rows."""
    with open(csv) as stream:
        fields = [line.split(",") for line in stream.read().splitlines()[1:] if line]
    return collections.Counter((epoch_ms(row[0]), round(float(row[1]) * 100)) for row in fields)


def in_spool(logger, ms):
    """Whether the logger's InfluxDB spool still holds a point of that millisecond."""
    path = os.path.join(logger.folder, "spool", "influx-readings.spool")
    try:
        with open(path, "rb") as stream:
            return re.search(rb" %d\d{3}\n" % ms, stream.read()) is not None
    except OSError:
        return False


def database_complaints(database):
    """VictoriaMetrics' own counts of rows it ignored or writes it failed, where not zero."""
    status, body = http_get(database.base() + "/metrics")
    return [line for line in body.decode().splitlines()
            if re.match(r'vm_rows_ignored_total|vm_http_request_errors_total\{path="/(influx/)?write"', line)
            and not line.endswith(" 0")]


def mean_max(values):
    return "mean %.2f, max %.2f" % (sum(values) / len(values), max(values))


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n")[0])
    parser.add_argument("--build", default=os.path.join(os.path.dirname(os.path.dirname(os.path.abspath(__file__))), "build"))
    parser.add_argument("--loggers", type=int, default=64)
    parser.add_argument("--rate", type=int, default=100)
    parser.add_argument("--span", type=float, default=180.0)
    options = parser.parse_args()
    options.build = os.path.abspath(options.build)
    # A SIGTERM ends the run through its clean-up: the loggers, the cluster, the database.
    signal.signal(signal.SIGTERM, lambda number, frame: sys.exit("cluster_run.py: ended by SIGTERM"))
    missing = rabbitmq_missing()
    if missing:
        sys.exit("cluster_run.py: %s" % missing)
    work = tempfile.mkdtemp(prefix="tqr350-site-")
    cluster = RabbitCluster(3)
    database = VictoriaMetrics()
    received_path = os.path.join(work, "received.txt")
    received_file = open(received_path, "wb")
    subscriber = None
    loggers = []
    try:
        started = time.monotonic()
        cluster.start()
        database.start()
        print("cluster of 3 up in %.0f s" % (time.monotonic() - started), flush=True)
        last = cluster.nodes[-1]
        subscriber = subprocess.Popen([shutil.which("mosquitto_sub"), "-h", "127.0.0.1", "-p", str(last["mqtt"]),
                                       "-t", "lab/+/readings", "-q", "1", "-v", "-c", "-i", "site-count"],
                                      stdout=received_file, stderr=subprocess.DEVNULL)
        wait_until("the subscriber's queue", lambda: "site-count" in cluster.ctl(last, "list_queues", "name"),
                   interval=0.5)
        url = cluster.url("lab/logger%d")
        # Each logger's port is its own name: the points' tag, one series per logger.
        loggers = [Logger(i, options.build, options.rate,
                          ["--publish", url % i, "--influx", database.write_url(),
                           "--spool", os.path.join(work, "logger%d" % i, "spool")],
                          work, port="ttyUSB%d" % i)
                   for i in range(options.loggers)]
        for logger in loggers:
            wait_until("the first readings of logger %d" % logger.index, lambda: line_count(logger.csv) > 5)
        cpu_before = [cpu_seconds(logger.process.pid) for logger in loggers]
        start = time.monotonic()
        time.sleep(options.span / 3)
        killed_at = time.monotonic()
        cluster.kill(0)
        before = [sum(1 for line in logger.lines() if b"MQTT: connected to" in line) for logger in loggers]
        failover = {}
        while len(failover) < len(loggers) and time.monotonic() - killed_at < options.span / 3:
            for logger, count in zip(loggers, before):
                if logger.index not in failover and \
                        sum(1 for line in logger.lines() if b"MQTT: connected to" in line) > count:
                    failover[logger.index] = time.monotonic() - killed_at
            time.sleep(0.05)
        time.sleep(max(0.0, start + 2 * options.span / 3 - time.monotonic()))
        back_at = time.monotonic()
        cluster.restart(0)
        print("node 0 killed, loggers failed over, node 0 back in %.0f s" % (time.monotonic() - back_at), flush=True)
        time.sleep(max(0.0, start + options.span - time.monotonic()))
        elapsed = time.monotonic() - start
        shares = [(cpu_seconds(l.process.pid) - b) / elapsed * 100 for l, b in zip(loggers, cpu_before)]
        memory = [resident_mib(logger.process.pid) for logger in loggers]
        # The instruments stop; the loggers deliver their backlog (in their spools), then get
        # SIGTERM. How long the backlog takes says how far the cluster was behind.
        for logger in loggers:
            stop_process(logger.simulator)
            # Its pseudo-terminal's number may soon belong to another program's: the logger,
            # waiting for its port, must not open that one.
            os.remove(os.path.join(logger.folder, "port", "dev", logger.port))
        time.sleep(1.0)
        sent = {logger.index: line_count(logger.csv) - 1 for logger in loggers}
        total = sum(sent.values())

        def received_count():
            with open(received_path, "rb") as stream:
                got = received_by_logger(stream.read().splitlines())
            return sum(len(set(got.get(i, []))) for i in sent)
        drain_start = time.monotonic()
        try:
            wait_until("every reading at the subscriber", lambda: received_count() >= total, timeout=900, interval=2)
        except TestFailure:
            pass
        drained = time.monotonic() - drain_start
        # The count above is a lower bound (a recording may still have rows to write): the
        # stream has ended once nothing more arrives for 5 s.
        last_count = -1
        while received_count() != last_count:
            last_count = received_count()
            time.sleep(5)
        for logger in loggers:
            logger.process.terminate()
        statuses = [logger.process.wait(120) for logger in loggers]
        sent = {logger.index: line_count(logger.csv) - 1 for logger in loggers}
        total = sum(sent.values())
        stop_process(subscriber)
        received_file.close()
        with open(received_path, "rb") as stream:
            got = received_by_logger(stream.read().splitlines())
        time.sleep(2)
        stored = database_points(database)
        received_total = twice = missing_mqtt = missing_db = sharing = 0
        lost = []
        for logger in loggers:
            numbers = got.get(logger.index, [])
            distinct = set(numbers)
            received_total += len(distinct)
            twice += len(numbers) - len(distinct)
            missing_mqtt += len(set(range(1, sent[logger.index] + 1)) - distinct)
            rows = recorded_points(logger.csv)
            per_ms = collections.Counter(ms for ms, _ in rows.elements())
            sharing += sum(count for count in per_ms.values() if count > 1)
            absent = rows - stored.get(logger.port, collections.Counter())
            missing_db += sum(absent.values())
            lost += [(logger, ms, c1) for ms, c1 in sorted(absent)]
        spool_bytes = [sum(os.path.getsize(os.path.join(root, name)) for root, _, names in
                           os.walk(os.path.join(l.folder, "spool")) for name in names) for l in loggers]
        print("%d loggers at %d bursts/s for %.0f s; a cluster of 3 RabbitMQ nodes, node 0 killed at %.0f s and "
              "started again at %.0f s" % (options.loggers, options.rate, elapsed, killed_at - start, back_at - start))
        print("readings sent (rows recorded) %d" % total)
        print("the backlog reached the subscriber %.0f s after the instruments stopped" % drained)
        print("received through the subscriber %d distinct, missing %d, delivered twice %d" % (
            received_total, missing_mqtt, twice))
        print("in VictoriaMetrics: readings missing %d (rows without a sample of their millisecond and C1 value)"
              % missing_db)
        print("rows that share their millisecond with another row of their logger: %d (two samples at one time in "
              "VictoriaMetrics, which keeps milliseconds)" % sharing)
        for logger, ms, c1 in lost[:10]:
            print("  missing: logger %d at %s ms, C1 %.2f; %s" % (
                logger.index, ms, c1 / 100, "still in its spool" if in_spool(logger, ms) else "not in its spool"))
        print("VictoriaMetrics' own counts: %s" % ("; ".join(database_complaints(database)) or "nothing ignored"))
        times = sorted(failover.values())
        if times:
            print("time to fail over (kill to \"connected\"): median %.2f s, max %.2f s, %d of %d loggers" % (
                times[len(times) // 2], times[-1], len(times), len(loggers)))
        print("logger CPU %% of one core: %s" % mean_max(shares))
        print("logger RSS MiB: %s" % mean_max(memory))
        print("spool files at the end, bytes per logger: %s" % mean_max(spool_bytes))
        print("exit statuses: %s" % sorted(set(statuses)))
        said = set()
        for logger in loggers:
            said.update(re.sub(rb"\d+", b"N", line) for line in logger.lines()
                        if (line.startswith(b"MQTT:") or line.startswith(b"InfluxDB:")) and b"connected to" not in line
                        and b"writing to" not in line)
        print("lines of the loggers: %s" % (b"; ".join(sorted(said)).decode() or "none"))
        return 0 if missing_mqtt == 0 and missing_db == 0 else 1
    except TestFailure as failure:
        sys.exit("cluster_run.py: %s" % failure)
    finally:
        for logger in loggers:
            logger.close()
        stop_process(subscriber)
        received_file.close()
        database.close()
        cluster.close()
        shutil.rmtree(work, ignore_errors=True)


if __name__ == "__main__":
    sys.exit(main())
