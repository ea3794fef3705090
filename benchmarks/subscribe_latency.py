#!/usr/bin/env python3
"""Subscribe latency: from a reading's publish to the panel's frame that takes it. Debian's
mosquitto on a loopback port; one mosquitto_pub -l publishes the readings (QoS 1), one at a
time, each as soon as the last has been written by the panel's --record (the recorder takes
a reading in the same frame as the readout); the panel (--subscribe) runs on a private Xvfb.
The time runs from the line handed to mosquitto_pub to the row seen in the file (polled every
0.2 ms): an upper bound of the publish-to-readout time. Prints the median and the worst of N.

Usage: benchmarks/subscribe_latency.py [--count N]   (the panel of build/, or TQR350_PANEL;
       mosquitto, mosquitto_pub and mosquitto_sub from PATH, or TQR350_MOSQUITTO_*)
"""

import argparse
import os
import shutil
import statistics
import subprocess
import sys
import tempfile
import time

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "tests", "e2e"))

from mqtt_broker import Broker  # noqa: E402
from panel_harness import line_count  # noqa: E402
from subscribe_e2e_test import PREFIX, READINGS, STATUS, publish, subscribing_panel  # noqa: E402

READING = '{"time":"2026-12-15T10:04:05.123+01:00","C1":0.53,"C2":2.10,"C3":1.15,"C4":-1.15,"seq":%d}\n'


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--count", type=int, default=100)
    arguments = parser.parse_args()
    root = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..")
    os.environ.setdefault("TQR350_PANEL", os.path.join(root, "build", "tqr350"))
    os.environ.setdefault("TQR350_ASSET_DIR", root)
    os.environ.setdefault("TQR350_WM_CLOSE", os.path.join(root, "tests", "tools", "close_window.py"))
    for name, program in [("BROKER", "mosquitto"), ("PUB", "mosquitto_pub"), ("SUB", "mosquitto_sub")]:
        os.environ.setdefault("TQR350_MOSQUITTO_" + name, shutil.which(program) or "/usr/sbin/" + program)
    work = tempfile.mkdtemp(prefix="tqr350-latency-")
    broker = Broker().start()
    panel = publisher = None
    try:
        record = os.path.join(work, "shown.csv")
        panel = subscribing_panel(broker, record)
        publish(broker, b"online", STATUS, retain=True)
        publisher = subprocess.Popen([os.environ["TQR350_MOSQUITTO_PUB"], "-h", "127.0.0.1", "-p", str(broker.port),
                                      "-t", READINGS, "-q", "1", "-l"], stdin=subprocess.PIPE)
        times = []
        for sequence in range(1, arguments.count + 2):
            before = line_count(record)
            began = time.perf_counter()
            publisher.stdin.write((READING % sequence).encode())
            publisher.stdin.flush()
            while line_count(record) <= before:
                time.sleep(0.0002)
            if sequence > 1:  # the first also opens the file
                times.append(time.perf_counter() - began)
            time.sleep(0.05)
        times_ms = sorted(t * 1000 for t in times)
        print("%d readings on %s: median %.2f ms, worst %.2f ms" % (len(times_ms), PREFIX, statistics.median(times_ms),
                                                                    times_ms[-1]))
        panel.close_window()
    finally:
        if publisher:
            publisher.stdin.close()
            publisher.wait(5)
        for part in (panel, broker):
            if part:
                part.close()
        shutil.rmtree(work, ignore_errors=True)


if __name__ == "__main__":
    main()
