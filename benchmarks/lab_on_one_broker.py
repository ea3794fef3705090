#!/usr/bin/env python3
"""A lab on one broker: many windowless loggers publishing to one Mosquitto at once.

Starts Debian's mosquitto on a free loopback port and one subscriber (mosquitto_sub, QoS 1,
on lab/+/readings); then, for each logger, the instrument simulator on a pseudo-terminal at
the burst rate, listed as ttyUSB0 in a port tree of its own, and the demo binary as the
windowless logger of that port (no DISPLAY), recording to a file and publishing to
lab/loggerN. After the span each logger gets SIGTERM and delivers what it holds. Then it
compares, per logger, the readings taken (the rows of its file) with the readings received
(distinct "seq", and whether they run 1, 2, 3 ... without a gap), and prints the CPU share of
one core and the resident memory of each logger, the broker's CPU, and the shared libraries
of the graphics stack found in a logger's memory map.

Usage: benchmarks/lab_on_one_broker.py [--build DIR] [--loggers N] [--rate HZ] [--span SECONDS]
Defaults: 32 loggers, 100 bursts a second, 300 s. Needs tqr350-demo, tqr350-simulator,
mosquitto and mosquitto_sub.
"""

import argparse
import json
import os
import re
import shutil
import subprocess
import sys
import tempfile
import time

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "tests", "e2e"))
from logger_cpu import PREPARE_TREE, cpu_seconds, resident_mib, use_mosquitto_from_path  # noqa: E402
from mqtt_broker import Broker  # noqa: E402
from panel_harness import TestFailure, line_count, stop_process, wait_until  # noqa: E402

GRAPHICS = re.compile(r"lib(GL|GLX|EGL|OpenGL|X11|xcb|Xrandr|Xext|sfml-graphics|sfml-window)[.-]")


def graphics_libraries(pid):
    with open("/proc/%d/maps" % pid) as maps:
        names = {os.path.basename(line.split()[-1]) for line in maps if line.rstrip().endswith((".so",)) or ".so." in line}
    return sorted(name for name in names if GRAPHICS.search(name))


class Logger:
    """A simulator on a pseudo-terminal, listed as `port`, and the demo binary as its windowless
    logger, recording to a file and sending to the outlets that `arguments` name."""

    def __init__(self, index, build, rate, arguments, work, port="ttyUSB0"):
        self.index = index
        self.port = port
        self.folder = os.path.join(work, "logger%d" % index)
        os.makedirs(self.folder)
        self.simulator = subprocess.Popen([os.path.join(build, "tqr350-simulator"), "--rate", str(rate), "--seed",
                                           str(index)], stdout=subprocess.PIPE, stderr=subprocess.DEVNULL)
        terminal = self.simulator.stdout.readline().decode().strip()
        subprocess.run([PREPARE_TREE, os.path.join(self.folder, "port"), terminal, port], check=True)
        self.csv = os.path.join(self.folder, "readings.csv")
        self.log = os.path.join(self.folder, "logger.out")
        environment = {k: v for k, v in os.environ.items() if k not in ("DISPLAY", "WAYLAND_DISPLAY")}
        self.output = open(self.log, "wb")
        self.process = subprocess.Popen(
            [os.path.join(build, "tqr350-demo"), os.path.join(self.folder, "port", "sys"),
             os.path.join(self.folder, "port", "dev"), "--no-window", "--port", port, "--record", self.csv,
             *arguments],
            cwd=self.folder, env=environment, stdout=self.output, stderr=subprocess.STDOUT)

    def lines(self):
        with open(self.log, "rb") as stream:
            return stream.read().splitlines()

    def close(self):
        stop_process(self.process)
        stop_process(self.simulator)
        self.output.close()


def publishing_to(broker_port, index):
    """The arguments of a logger that publishes to the lab's one broker."""
    return ["--publish", "mqtt://127.0.0.1:%d/lab/logger%d" % (broker_port, index)]


def lab_broker():
    """mosquitto on a free loopback port, not started yet. No bound on the messages it queues
    for a client: with its default (1000) it drops QoS 1 messages for a subscriber that falls
    behind, which on a busy machine the one subscriber of 3,200 messages a second does."""
    use_mosquitto_from_path()
    return Broker(settings="max_queued_messages 0\n")


def received_by_logger(lines):
    """{logger index: list of "seq"} from mosquitto_sub -v lines "lab/loggerN/readings JSON"."""
    got = {}
    for line in lines:
        topic, _, payload = line.partition(b" ")
        match = re.fullmatch(rb"lab/logger(\d+)/readings", topic)
        if match:
            got.setdefault(int(match.group(1)), []).append(json.loads(payload)["seq"])
    return got


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n")[0])
    parser.add_argument("--build", default=os.path.join(os.path.dirname(os.path.dirname(os.path.abspath(__file__))), "build"))
    parser.add_argument("--loggers", type=int, default=32)
    parser.add_argument("--rate", type=int, default=100)
    parser.add_argument("--span", type=float, default=300.0)
    options = parser.parse_args()
    options.build = os.path.abspath(options.build)
    work = tempfile.mkdtemp(prefix="tqr350-lab-")
    broker = lab_broker()
    received_file = open(os.path.join(work, "received.txt"), "wb")
    subscriber = None
    loggers = []
    try:
        broker.start()
        port = broker.port
        subscriber = subprocess.Popen([shutil.which("mosquitto_sub"), "-h", "127.0.0.1", "-p", str(port), "-t",
                                       "lab/+/readings", "-q", "1", "-v"], stdout=received_file,
                                      stderr=subprocess.DEVNULL)
        time.sleep(1.0)
        loggers = [Logger(i, options.build, options.rate, publishing_to(port, i), work)
                   for i in range(options.loggers)]
        for logger in loggers:
            wait_until("the first readings of logger %d" % logger.index, lambda: line_count(logger.csv) > 5)
        libraries = graphics_libraries(loggers[0].process.pid)
        cpu_before = [cpu_seconds(logger.process.pid) for logger in loggers]
        broker_before, start = cpu_seconds(broker.process.pid), time.monotonic()
        time.sleep(options.span)
        elapsed = time.monotonic() - start
        shares = [(cpu_seconds(l.process.pid) - before) / elapsed * 100 for l, before in zip(loggers, cpu_before)]
        memory = [resident_mib(logger.process.pid) for logger in loggers]
        broker_share = (cpu_seconds(broker.process.pid) - broker_before) / elapsed * 100
        for logger in loggers:
            logger.process.terminate()
        statuses = [logger.process.wait(60) for logger in loggers]
        time.sleep(3.0)  # the last acknowledged readings reach the subscriber
        stop_process(subscriber)
        received_file.close()
        with open(os.path.join(work, "received.txt"), "rb") as stream:
            got = received_by_logger(stream.read().splitlines())
        sent_total = received_total = lost = duplicated = 0
        for logger in loggers:
            sent = line_count(logger.csv) - 1  # the header
            numbers = got.get(logger.index, [])
            distinct = sorted(set(numbers))
            sent_total += sent
            received_total += len(distinct)
            duplicated += len(numbers) - len(distinct)
            if distinct != list(range(1, sent + 1)):
                lost += sent - len(distinct)
                print("logger %d: sent %d, received %d distinct, first gap at %s" % (
                    logger.index, sent, len(distinct),
                    next((n for i, n in enumerate(distinct, 1) if n != i), len(distinct) + 1)))
        print("%d loggers at %d bursts/s for %.0f s on one mosquitto" % (options.loggers, options.rate, elapsed))
        print("readings sent %d, received %d (distinct), missing %d, delivered twice %d" % (
            sent_total, received_total, lost, duplicated))
        print("logger CPU %% of one core: mean %.2f, max %.2f" % (sum(shares) / len(shares), max(shares)))
        print("logger RSS MiB: mean %.1f, max %.1f" % (sum(memory) / len(memory), max(memory)))
        print("broker CPU %% of one core: %.1f" % broker_share)
        print("exit statuses: %s" % sorted(set(statuses)))
        print("graphics libraries in a logger's memory map: %s" % (", ".join(libraries) or "none"))
        # What the loggers said about the broker besides connecting (drops, lost connections).
        said = set()
        for logger in loggers:
            logger.output.flush()
            with open(os.path.join(logger.folder, "logger.out"), "rb") as stream:
                said.update(re.sub(rb"\d+", b"N", line) for line in stream.read().splitlines()
                            if line.startswith(b"MQTT:") and b"connected to" not in line)
        print("MQTT lines of the loggers: %s" % (b"; ".join(sorted(said)).decode() or "none but \"connected\""))
        return 0 if lost == 0 and set(statuses) == {0} else 1
    except TestFailure as failure:
        sys.exit("lab_on_one_broker.py: %s" % failure)
    finally:
        for logger in loggers:
            logger.close()
        stop_process(subscriber)
        received_file.close()
        broker.close()
        shutil.rmtree(work, ignore_errors=True)


if __name__ == "__main__":
    sys.exit(main())
