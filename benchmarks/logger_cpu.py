#!/usr/bin/env python3
"""The share of one core that the windowless logger uses at a given burst rate.

For each rate (10 and 100 bursts a second unless --rates says otherwise) it starts the
instrument simulator on a pseudo-terminal, lists it as ttyUSB0 in a prepared port tree, and
runs the demo binary as the windowless logger of that port (no DISPLAY), recording to a
scratch file and publishing to Debian's mosquitto on a free loopback port. Once the first
readings have arrived it measures the logger's user and system time over a fixed span, and
prints its share of one core, the readings recorded in the span and the logger's resident
memory. SIGTERM ends each run.

Usage: benchmarks/logger_cpu.py [--build DIR] [--rates HZ,HZ] [--span SECONDS]
Needs a build of tqr350-demo and tqr350-simulator (cmake --build build) and mosquitto.
"""

import argparse
import os
import shutil
import subprocess
import sys
import tempfile
import time

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
sys.path.insert(0, os.path.join(ROOT, "tests", "e2e"))
from mqtt_broker import Broker  # noqa: E402
from panel_harness import TestFailure, line_count, stop_process, wait_until  # noqa: E402
PREPARE_TREE = os.path.join(ROOT, "tools", "simulator", "prepare_port_tree.sh")
CLOCK_TICKS = os.sysconf("SC_CLK_TCK")
PAGE_KIB = os.sysconf("SC_PAGE_SIZE") // 1024
WAIT = 60.0


def use_mosquitto_from_path():
    """The broker program for the harness's Broker, where the environment names none."""
    os.environ.setdefault("TQR350_MOSQUITTO_BROKER", shutil.which("mosquitto") or "/usr/sbin/mosquitto")


def cpu_seconds(pid):
    with open("/proc/%d/stat" % pid) as stat:
        fields = stat.read().rsplit(")", 1)[1].split()
    return (int(fields[11]) + int(fields[12])) / CLOCK_TICKS  # utime, stime


def resident_mib(pid):
    with open("/proc/%d/statm" % pid) as statm:
        return int(statm.read().split()[1]) * PAGE_KIB / 1024


def measure(build, rate, span, broker_port, work):
    folder = tempfile.mkdtemp(dir=work)
    simulator = subprocess.Popen([os.path.join(build, "tqr350-simulator"), "--rate", str(rate), "--seed", "7"],
                                 stdout=subprocess.PIPE, stderr=subprocess.DEVNULL)
    logger = None
    try:
        terminal = simulator.stdout.readline().decode().strip()
        subprocess.run([PREPARE_TREE, os.path.join(folder, "port"), terminal, "ttyUSB0"], check=True)
        csv = os.path.join(folder, "readings.csv")
        environment = {k: v for k, v in os.environ.items() if k not in ("DISPLAY", "WAYLAND_DISPLAY")}
        logger = subprocess.Popen(
            [os.path.join(build, "tqr350-demo"), os.path.join(folder, "port", "sys"), os.path.join(folder, "port", "dev"),
             "--no-window", "--port", "ttyUSB0", "--record", csv,
             "--publish", "mqtt://127.0.0.1:%d/bench/logger" % broker_port],
            cwd=folder, env=environment, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        wait_until("the first readings", lambda: line_count(csv) > 5)
        time.sleep(1.0)
        before_rows, before_cpu, start = line_count(csv), cpu_seconds(logger.pid), time.monotonic()
        time.sleep(span)
        used, elapsed, recorded = cpu_seconds(logger.pid) - before_cpu, time.monotonic() - start, line_count(csv) - before_rows
        memory = resident_mib(logger.pid)
        logger.terminate()
        status = logger.wait(WAIT)
        return used / elapsed * 100, recorded / elapsed, memory, status
    finally:
        if logger:
            stop_process(logger)
        stop_process(simulator)


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n")[0])
    parser.add_argument("--build", default=os.path.join(ROOT, "build"))
    parser.add_argument("--rates", default="10,100")
    parser.add_argument("--span", type=float, default=30.0)
    options = parser.parse_args()
    work = tempfile.mkdtemp(prefix="tqr350-logger-cpu-")
    use_mosquitto_from_path()
    broker = Broker()
    try:
        broker.start()
        print("%-10s %12s %12s %10s %6s" % ("bursts/s", "CPU % core", "readings/s", "RSS MiB", "exit"))
        for rate in [int(r) for r in options.rates.split(",")]:
            share, readings, memory, status = measure(options.build, rate, options.span, broker.port, work)
            print("%-10d %12.2f %12.1f %10.1f %6d" % (rate, share, readings, memory, status))
    except TestFailure as failure:
        sys.exit("logger_cpu.py: %s" % failure)
    finally:
        broker.close()
        shutil.rmtree(work, ignore_errors=True)


if __name__ == "__main__":
    main()
