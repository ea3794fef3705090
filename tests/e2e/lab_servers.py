"""The servers of a lab, from Debian's packages, for the outlets' end-to-end tests: Prometheus,
InfluxDB 1.x and VictoriaMetrics, each on free loopback ports with its data in a folder of its
own. stop() and start() again keep the ports and the data (a restart of the database)."""

import json
import os
import shutil
import subprocess
import tempfile
import urllib.parse
import urllib.request

from mqtt_broker import free_loopback_port
from panel_harness import WAIT, stop_process, wait_until

# A server on a busy machine may take a while to come up: it is polled, with this much patience.
STARTUP_WAIT = 120


def http_get(url, timeout=5):
    with urllib.request.urlopen(url, timeout=timeout) as answer:
        return answer.status, answer.read()


def http_post(url, form, timeout=5):
    data = urllib.parse.urlencode(form).encode()
    with urllib.request.urlopen(urllib.request.Request(url, data=data), timeout=timeout) as answer:
        return answer.status, answer.read()


def answers(url):
    try:
        return http_get(url, timeout=2)[0] in (200, 204)
    except OSError:
        return False


class Server:
    """One server process; subclasses name its command and its readiness URL."""

    name = "server"

    def __init__(self):
        self.folder = tempfile.mkdtemp(prefix="tqr350-%s-" % self.name)
        self.port = free_loopback_port()
        self.process = None

    def base(self):
        return "http://127.0.0.1:%d" % self.port

    def command(self):
        raise NotImplementedError

    def ready_url(self):
        raise NotImplementedError

    def start(self):
        log = open(os.path.join(self.folder, "server.log"), "ab")
        self.process = subprocess.Popen(self.command(), stdout=log, stderr=log, stdin=subprocess.DEVNULL,
                                        cwd=self.folder)
        log.close()
        wait_until("%s to answer" % self.name, lambda: answers(self.ready_url()), timeout=STARTUP_WAIT, interval=0.2)
        return self

    def stop(self):
        stop_process(self.process)

    def log(self):
        with open(os.path.join(self.folder, "server.log"), "rb") as stream:
            return stream.read()[-3000:].decode(errors="replace")

    def close(self):
        self.stop()
        shutil.rmtree(self.folder, ignore_errors=True)


class Prometheus(Server):
    """Prometheus scraping the given targets (host:port) every second."""

    name = "prometheus"

    def __init__(self, targets):
        super().__init__()
        config = os.path.join(self.folder, "prometheus.yml")
        with open(config, "w") as stream:
            stream.write("global:\n  scrape_interval: 1s\n  scrape_timeout: 1s\n"
                         "scrape_configs:\n  - job_name: tqr350\n    static_configs:\n"
                         "      - targets: [%s]\n" % ", ".join('"%s"' % target for target in targets))
        self.config = config

    def command(self):
        return ["prometheus", "--config.file=" + self.config, "--storage.tsdb.path=" + os.path.join(self.folder, "data"),
                "--web.listen-address=127.0.0.1:%d" % self.port]

    def ready_url(self):
        return self.base() + "/-/ready"

    def query(self, expression):
        """The instant vector of the expression: a list of (labels, value text)."""
        status, body = http_get(self.base() + "/api/v1/query?" + urllib.parse.urlencode({"query": expression}))
        result = json.loads(body)["data"]["result"]
        return [(sample["metric"], sample["value"][1]) for sample in result]


class InfluxDB(Server):
    """InfluxDB 1.x (Debian's influxd) with the database lab."""

    name = "influxdb"
    database = "lab"

    def __init__(self):
        super().__init__()
        self.config = os.path.join(self.folder, "influxdb.conf")
        with open(self.config, "w") as stream:
            stream.write('reporting-disabled = true\nbind-address = "127.0.0.1:%d"\n' % free_loopback_port())
            stream.write('[meta]\n  dir = "%s/meta"\n' % self.folder)
            stream.write('[data]\n  dir = "%s/data"\n  wal-dir = "%s/wal"\n' % (self.folder, self.folder))
            stream.write('[http]\n  bind-address = "127.0.0.1:%d"\n  log-enabled = false\n' % self.port)

    def command(self):
        return ["influxd", "-config", self.config]

    def ready_url(self):
        return self.base() + "/ping"

    def start(self):
        super().start()
        http_post(self.base() + "/query", {"q": "CREATE DATABASE " + self.database})
        return self

    def write_url(self):
        return self.base() + "/write?db=" + self.database

    # It keeps the points' microseconds: two points of one series never share a time.
    distinct_times = True

    def points(self):
        """Every point of tqr350 in time order: (microseconds, port, [C1..C4 as floats])."""
        status, body = http_post(self.base() + "/query", {"db": self.database, "epoch": "u",
                                                           "q": "SELECT C1, C2, C3, C4, port FROM tqr350"})
        series = json.loads(body)["results"][0].get("series", [])
        if not series:
            return []
        return [(row[0], row[5], row[1:5]) for row in series[0]["values"]]


class VictoriaMetrics(Server):
    """VictoriaMetrics single-node, taking InfluxDB's line protocol at /write."""

    name = "victoria-metrics"

    def command(self):
        return ["victoria-metrics", "-storageDataPath=" + os.path.join(self.folder, "data"),
                "-httpListenAddr=127.0.0.1:%d" % self.port, "-retentionPeriod=100y", "-search.latencyOffset=0s"]

    def ready_url(self):
        return self.base() + "/health"

    def write_url(self):
        return self.base() + "/write?db=lab"

    # It keeps milliseconds: the points of one millisecond are samples at the same time.
    distinct_times = False

    def points(self):
        """Every point of tqr350 in time order: (microseconds, port, [C1..C4 as floats]), the
        microseconds always a whole millisecond. The k-th samples of the four channels' series
        make the k-th point; samples of one millisecond go by their value, which pairs them
        right for readings whose channels all count up."""
        http_get(self.base() + "/internal/force_flush")
        status, body = http_get(self.base() + "/api/v1/export?" +
                                urllib.parse.urlencode({"match[]": '{__name__=~"tqr350_C[1-4]"}'}))
        by_port = {}
        for line in body.decode().splitlines():
            series = json.loads(line)
            channel = int(series["metric"]["__name__"][-1]) - 1
            by_port.setdefault(series["metric"].get("port"), [[], [], [], []])[channel] = sorted(
                zip(series["timestamps"], series["values"]))
        points = []
        for port, channels in by_port.items():
            for k in range(max(len(samples) for samples in channels)):
                taken = [samples[k] if k < len(samples) else (None, None) for samples in channels]
                stamps = set(stamp for stamp, _ in taken)
                stamp = taken[0][0] if len(stamps) == 1 else None  # channels that disagree show as wrong
                points.append((stamp * 1000 if stamp is not None else None, port, [value for _, value in taken]))
        return sorted(points, key=lambda point: (point[0] is None, point[0] or 0))
