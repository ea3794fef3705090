#!/usr/bin/env python3
"""The windowless logger's memory: its resident set (VmRSS) and its peak (VmHWM) after a span
at a given burst rate, and the graphics libraries in its memory map, for one build or several
side by side (a build from before a change and one from after).

For each build, its tqr350-demo runs as the --no-window logger of its own simulator's port
(tqr350-simulator of the same build), recording to a scratch file and publishing to Debian's
mosquitto on a loopback port, as lab_on_one_broker.py runs each of its loggers; once the span
is over it reads /proc/PID/status and /proc/PID/maps, then ends the logger with SIGTERM.

Usage: benchmarks/logger_memory.py [--rate HZ] [--span SECONDS] [BUILD_DIR ...]   (default build/)
Needs a build of tqr350-demo and tqr350-simulator (cmake --build build) and mosquitto.
"""

import argparse
import os
import shutil
import sys
import tempfile
import time

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "tests", "e2e"))
from lab_on_one_broker import Logger, graphics_libraries, lab_broker, publishing_to  # noqa: E402
from logger_cpu import ROOT  # noqa: E402
from panel_harness import TestFailure, line_count, wait_until  # noqa: E402


def status_kib(pid, field):
    with open("/proc/%d/status" % pid) as status:
        for line in status:
            if line.startswith(field + ":"):
                return int(line.split()[1])
    raise RuntimeError("no %s in /proc/%d/status" % (field, pid))


def measure(index, build, rate, span, broker_port, work):
    logger = Logger(index, build, rate, publishing_to(broker_port, index), work)
    try:
        wait_until("the first readings of " + build, lambda: line_count(logger.csv) > 5)
        start_rows, start = line_count(logger.csv), time.monotonic()
        time.sleep(span)
        recorded = (line_count(logger.csv) - start_rows) / (time.monotonic() - start)
        pid = logger.process.pid
        figures = status_kib(pid, "VmRSS") / 1024, status_kib(pid, "VmHWM") / 1024, recorded, graphics_libraries(pid)
        logger.process.terminate()
        return figures + (logger.process.wait(60),)
    finally:
        logger.close()


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n")[0])
    parser.add_argument("--rate", type=int, default=100)
    parser.add_argument("--span", type=float, default=30.0)
    parser.add_argument("builds", nargs="*", default=[os.path.join(ROOT, "build")])
    options = parser.parse_args()
    work = tempfile.mkdtemp(prefix="tqr350-logger-memory-")
    broker = lab_broker()
    try:
        port = broker.start().port
        print("%d bursts/s, %.0f s each" % (options.rate, options.span))
        for index, build in enumerate(options.builds):
            rss, peak, readings, libraries, status = measure(index, os.path.abspath(build), options.rate, options.span,
                                                             port, work)
            print("%s\n  VmRSS %.1f MiB, VmHWM %.1f MiB, %.1f readings/s recorded, exit %d\n  graphics libraries "
                  "mapped: %s" % (build, rss, peak, readings, status, ", ".join(libraries) or "none"))
    except TestFailure as failure:
        sys.exit("logger_memory.py: %s" % failure)
    finally:
        broker.close()
        shutil.rmtree(work, ignore_errors=True)


if __name__ == "__main__":
    sys.exit(main())
