#!/usr/bin/env python3
"""What the web view (--web) costs the windowless logger, and how soon a reading reaches a page.

1. For each number of viewers (0, 10 and 200 unless --viewers says otherwise) it runs the
   simulator at 100 bursts a second behind the demo binary as a windowless logger of ttyUSB0
   with --record and --web, connects that many event streams (GET /events, each read as it
   comes), and measures the logger's share of one core and its resident memory over a span,
   with the rows recorded a second.
2. Debian's Chromium opens the page; the simulator, paused, sends one burst with a new C1
   value every 100 ms, 100 times; the page notes the time each value appears in the readout
   (a MutationObserver), and the script prints the median and worst time from the burst's
   write to the page.

Usage: benchmarks/web_viewers.py [--build DIR] [--viewers N,N] [--span SECONDS]
Needs a build (cmake --build build) and Debian's chromium, chromium-driver, python3-selenium
(run it with /usr/bin/python3).
"""

import argparse
import os
import selectors
import socket
import statistics
import subprocess
import sys
import tempfile
import threading
import time

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
sys.path.insert(0, os.path.join(ROOT, "tests", "e2e"))
from mqtt_broker import free_loopback_port  # noqa: E402
from panel_harness import line_count, stop_process, wait_until  # noqa: E402
from logger_cpu import cpu_seconds, resident_mib  # noqa: E402

PREPARE_TREE = os.path.join(ROOT, "tools", "simulator", "prepare_port_tree.sh")


class Run:
    """The simulator and the logger with --web on a free port."""

    def __init__(self, build, work, simulator_options):
        self.folder = tempfile.mkdtemp(dir=work)
        self.simulator = subprocess.Popen([os.path.join(build, "tqr350-simulator")] + simulator_options,
                                          stdin=subprocess.PIPE, stdout=subprocess.PIPE, stderr=subprocess.DEVNULL)
        terminal = self.simulator.stdout.readline().decode().strip()
        subprocess.run([PREPARE_TREE, os.path.join(self.folder, "port"), terminal, "ttyUSB0"], check=True)
        self.csv = os.path.join(self.folder, "readings.csv")
        self.web = free_loopback_port()
        environment = {k: v for k, v in os.environ.items() if k not in ("DISPLAY", "WAYLAND_DISPLAY")}
        self.logger = subprocess.Popen(
            [os.path.join(build, "tqr350-demo"), os.path.join(self.folder, "port", "sys"),
             os.path.join(self.folder, "port", "dev"), "--no-window", "--port", "ttyUSB0", "--record", self.csv,
             "--web", str(self.web)],
            cwd=self.folder, env=environment, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)

    def command(self, line):
        self.simulator.stdin.write(line.encode() + b"\n")
        self.simulator.stdin.flush()

    def close(self):
        stop_process(self.logger)
        stop_process(self.simulator)


def read_streams(port, count, stop):
    """Opens count event streams and reads them until stop is set."""
    selector = selectors.DefaultSelector()
    streams = []
    for _ in range(count):
        stream = socket.create_connection(("127.0.0.1", port))
        stream.sendall(b"GET /events HTTP/1.1\r\nHost: 127.0.0.1:%d\r\n\r\n" % port)
        stream.setblocking(False)
        selector.register(stream, selectors.EVENT_READ)
        streams.append(stream)
    while not stop.is_set():
        for key, _ in selector.select(timeout=0.2):
            try:
                key.fileobj.recv(1 << 20)
            except BlockingIOError:
                pass
    for stream in streams:
        stream.close()


def measure_viewers(build, work, viewers, span):
    run = Run(build, work, ["--rate", "100", "--seed", "7"])
    stop = threading.Event()
    reader = None
    try:
        wait_until("the first readings", lambda: line_count(run.csv) > 5)
        if viewers:
            reader = threading.Thread(target=read_streams, args=(run.web, viewers, stop))
            reader.start()
        time.sleep(2.0)
        rows, cpu, start = line_count(run.csv), cpu_seconds(run.logger.pid), time.monotonic()
        time.sleep(span)
        used, elapsed = cpu_seconds(run.logger.pid) - cpu, time.monotonic() - start
        recorded = line_count(run.csv) - rows
        return used / elapsed * 100, resident_mib(run.logger.pid), recorded / elapsed
    finally:
        stop.set()
        if reader:
            reader.join()
        run.close()


def measure_latency(build, work, samples):
    from web_browser import Browser
    run = Run(build, work, ["--commands", "--rate", "10", "--values", "0.01,2.10,-1.15,1.15"])
    browser = None
    try:
        wait_until("the first readings", lambda: line_count(run.csv) > 2)
        run.command("pause")
        browser = Browser()
        browser.driver.get("http://127.0.0.1:%d/" % run.web)
        wait_until("the page's readout", lambda: browser.text("#C1 .value") == " 0.010")
        browser.driver.execute_script("""
            window.seen = [];
            const value = document.querySelector('#C1 .value');
            new MutationObserver(() => window.seen.push([value.textContent, Date.now()]))
                .observe(value, {childList: true, characterData: true, subtree: true});""")
        sent = {}
        for i in range(samples):
            volts = "%d.%02d" % (1 + i // 100, i % 100)
            run.command("values %s,2.10,-1.15,1.15" % volts)
            sent[" %s0" % volts] = time.time() * 1000
            run.command("burst")
            time.sleep(0.1)
        wait_until("the last value on the page", lambda: len(browser.driver.execute_script("return window.seen")) >= samples)
        seen = {text: at for text, at in browser.driver.execute_script("return window.seen")}
        delays = [seen[text] - at for text, at in sent.items() if text in seen]
        return statistics.median(delays), max(delays), len(delays)
    finally:
        if browser:
            browser.close()
        run.close()


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n")[0])
    parser.add_argument("--build", default=os.path.join(ROOT, "build"))
    parser.add_argument("--viewers", default="0,10,200")
    parser.add_argument("--span", type=float, default=20.0)
    parser.add_argument("--samples", type=int, default=100)
    arguments = parser.parse_args()
    work = tempfile.mkdtemp(prefix="tqr350-web-bench-")
    print("viewers  logger CPU (% of a core)  RSS (MiB)  rows/s")
    for viewers in [int(n) for n in arguments.viewers.split(",")]:
        cpu, rss, rows = measure_viewers(arguments.build, work, viewers, arguments.span)
        print("%7d  %24.1f  %9.1f  %6.1f" % (viewers, cpu, rss, rows), flush=True)
    median, worst, count = measure_latency(arguments.build, work, arguments.samples)
    print("reading to page: median %.0f ms, worst %.0f ms (%d readings)" % (median, worst, count))


if __name__ == "__main__":
    main()
