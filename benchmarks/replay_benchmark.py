#!/usr/bin/env python3
"""Replay throughput and memory: the shipped panel plays a recording of two million rows
10 ms apart (--step-ms) (about 100 MB, 5.5 hours of readings) at --speed 1000 on a private Xvfb. Prints
the readings per second from Enter to the console's end line (the rows' own pace at x1000 is
100 000 a second) and the panel's resident memory at the start, at the end and at its peak.

Usage: benchmarks/replay_benchmark.py [--rows N] [--record]   (the panel of build/, or TQR350_PANEL)
"""

import argparse
import os
import shutil
import sys
import tempfile
import time

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "tests", "e2e"))

from replay_e2e_test import ReplayRun, ended_line, write_rows  # noqa: E402


def memory_kib(pid, field):
    with open("/proc/%d/status" % pid) as status:
        for line in status:
            if line.startswith(field + ":"):
                return int(line.split()[1])
    return 0


def cpu_seconds(pid):
    with open("/proc/%d/stat" % pid) as stat:
        fields = stat.read().rsplit(")", 1)[1].split()
    return (int(fields[11]) + int(fields[12])) / os.sysconf("SC_CLK_TCK")


def idle_share(work, seconds):
    """The panel's CPU share while it plays a row a second, and while paused: the frame loop
    sleeps until the next row is due, or for its longest sleep, rather than running at 60
    frames a second."""
    slow = os.path.join(work, "slow.csv")
    write_rows(slow, 1000, 1000)
    run = ReplayRun(["--replay", slow])
    try:
        pid = run.panel.pid
        run.play()
        run.stdout.wait_for(b"Replay of slow.csv: playing at its own pace")
        time.sleep(1)
        for state in ("playing a row a second", "paused"):
            before = cpu_seconds(pid)
            time.sleep(seconds)
            print("CPU while %s: %.1f %%" % (state, 100 * (cpu_seconds(pid) - before) / seconds))
            run.press_keys("h")
            time.sleep(1)
        run.close_window()
    finally:
        run.close()


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--rows", type=int, default=2000000)
    parser.add_argument("--step-ms", type=int, default=10, help="the rows' spacing in milliseconds")
    parser.add_argument("--record", action="store_true", help="record the replay again to a file")
    parser.add_argument("--idle", type=float, metavar="SECONDS",
                        help="in place of the throughput: the CPU share while playing slowly and while paused")
    options = parser.parse_args()
    root = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..")
    os.environ.setdefault("TQR350_ASSET_DIR", root)
    os.environ.setdefault("TQR350_PANEL", os.path.join(root, "build", "tqr350"))
    os.environ.setdefault("TQR350_WM_CLOSE", os.path.join(root, "tests", "tools", "close_window.py"))
    work = tempfile.mkdtemp(prefix="tqr350-replay-bench-")
    try:
        if options.idle:
            idle_share(work, options.idle)
            return
        big = os.path.join(work, "days.csv")
        write_rows(big, options.rows, options.step_ms)
        print("file: %d rows, %.1f MB" % (options.rows, os.path.getsize(big) / 1e6))
        arguments = ["--replay", big, "--speed", "1000"]
        if options.record:
            arguments += ["--record", os.path.join(work, "again.csv")]
        run = ReplayRun(arguments)
        try:
            pid = run.panel.pid
            at_start = memory_kib(pid, "VmRSS")
            run.play()
            began = time.monotonic()
            done = ended_line("days.csv", options.rows, 0)
            peak = at_start
            while done not in run.stdout.snapshot():
                peak = max(peak, memory_kib(pid, "VmRSS"))
                time.sleep(0.2)
            took = time.monotonic() - began
            at_end = memory_kib(pid, "VmRSS")
            print("replay at x1000: %.1f s, %.0f readings/s (the rows' pace: %.0f a second)"
                  % (took, options.rows / took, 1000000 / options.step_ms))
            print("RSS: %.1f MiB at the start, %.1f MiB at the end, %.1f MiB at the peak (VmHWM %.1f MiB)"
                  % (at_start / 1024, at_end / 1024, max(peak, at_end) / 1024, memory_kib(pid, "VmHWM") / 1024))
            run.close_window()
        finally:
            run.close()
    finally:
        shutil.rmtree(work, ignore_errors=True)


if __name__ == "__main__":
    main()
