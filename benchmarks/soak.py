#!/usr/bin/env python3
"""Soak run: the demo panel connected to the instrument simulator for a given time, under an
Xvfb of its own, sampling the panel's resident memory and CPU use.

Usage: benchmarks/soak.py [--build DIR] [--seconds N] [--interval S] [--rate HZ] [-- SIMULATOR OPTIONS]

Prints one line per sample (seconds since the connect, resident memory in KiB, CPU per cent
of one core over the interval), then a summary: memory after the first minute and at the end,
the growth in between and when memory last changed, the mean CPU, and how many console lines
the panel wrote. Exits 1 when
the panel ends during the run or does not end with status 0 after the close request.
Example, ten minutes at 100 bursts a second with a log file:
    benchmarks/soak.py --seconds 600 > soak.log 2>&1 &
"""

import argparse
import os
import sys
import time

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
sys.path.insert(0, os.path.join(ROOT, "tests", "e2e"))

from panel_harness import CONNECT_KEY, PanelRun, TestFailure, check  # noqa: E402

TICKS_PER_SECOND = os.sysconf("SC_CLK_TCK")
WARM_UP_SECONDS = 60


def parse_arguments():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--build", default=os.path.join(ROOT, "build"), help="build folder (default: build)")
    parser.add_argument("--seconds", type=float, default=600, help="length of the run after the connect")
    parser.add_argument("--interval", type=float, default=10, help="seconds between samples")
    parser.add_argument("--rate", type=float, default=100, help="bursts a second from the simulator")
    parser.add_argument("simulator_options", nargs="*", help="further simulator options, after --")
    return parser.parse_args()


def point_harness_at(build):
    os.environ.update({
        "TQR350_DEMO": os.path.join(build, "tqr350-demo"),
        "TQR350_SIMULATOR": os.path.join(build, "tqr350-simulator"),
        "TQR350_WM_CLOSE": os.path.join(ROOT, "tests", "tools", "close_window.py"),
        "TQR350_PREPARE_TREE": os.path.join(ROOT, "tools", "simulator", "prepare_port_tree.sh"),
        "TQR350_ASSET_DIR": ROOT,
    })


def resident_kib(pid):
    with open("/proc/%d/status" % pid) as status:
        for line in status:
            if line.startswith("VmRSS:"):
                return int(line.split()[1])
    raise TestFailure("no VmRSS for process %d" % pid)


def cpu_ticks(pid):
    with open("/proc/%d/stat" % pid) as stat:
        fields = stat.read().rsplit(")", 1)[1].split()
    return int(fields[11]) + int(fields[12])  # utime and stime


def soak(arguments):
    run = PanelRun(None, rate=arguments.rate, simulator_options=arguments.simulator_options)
    try:
        run.wait_for_screen("the port list", run.status_shown)
        run.click(CONNECT_KEY)
        run.stdout.wait_for(run.connect_line())
        run.wait_for_screen("a lit readout", run.readout_lit)
        pid = run.panel.pid
        print("soak: panel %d, simulator at %g bursts/s%s, %g s, a sample every %g s"
              % (pid, arguments.rate, "".join(" " + option for option in arguments.simulator_options),
                 arguments.seconds, arguments.interval))
        print("%8s %12s %8s" % ("seconds", "rss_kib", "cpu_%"), flush=True)

        start = last_time = time.monotonic()
        last_ticks = cpu_ticks(pid)
        samples = []  # (seconds, rss KiB, cpu %)
        while last_time - start < arguments.seconds:
            time.sleep(min(arguments.interval, max(0.0, start + arguments.seconds - last_time)))
            check(run.panel.poll() is None, "the panel ended during the run with status %s" % run.panel.returncode)
            now, ticks = time.monotonic(), cpu_ticks(pid)
            cpu = 100.0 * (ticks - last_ticks) / TICKS_PER_SECOND / (now - last_time)
            samples.append((now - start, resident_kib(pid), cpu))
            print("%8.0f %12d %8.1f" % samples[-1], flush=True)
            last_time, last_ticks = now, ticks

        status = run.close_window()
        summarise(samples, status, len(run.stdout.snapshot()), len(run.stderr.snapshot()))
        check(status == 0, "exit status %s after the close request" % status)
    finally:
        run.close()


def summarise(samples, status, stdout_lines, stderr_lines):
    after_warm_up = [sample for sample in samples if sample[0] >= WARM_UP_SECONDS] or samples[-1:]
    first, last = after_warm_up[0], samples[-1]
    peak = max(sample[1] for sample in samples)
    mean_cpu = sum(sample[2] for sample in samples) / len(samples)
    changes = [now for before, now in zip(samples, samples[1:]) if now[1] != before[1]]
    print("summary: rss %d KiB at %.0f s, %d KiB at the end (%.0f s): %+d KiB since; peak %d KiB"
          % (first[1], first[0], last[1], last[0], last[1] - first[1], peak))
    print("summary: rss changed in %d of %d intervals, last at %s"
          % (len(changes), len(samples) - 1, "%.0f s" % changes[-1][0] if changes else "none"))
    print("summary: cpu %.1f %% of one core on average, %.1f %% at most in an interval"
          % (mean_cpu, max(sample[2] for sample in samples)))
    print("summary: exit status %s; console lines: %d on stdout, %d on stderr"
          % (status, stdout_lines, stderr_lines))


def main():
    arguments = parse_arguments()
    point_harness_at(os.path.abspath(arguments.build))
    try:
        soak(arguments)
    except TestFailure as failure:
        print("soak FAILED: %s" % failure, file=sys.stderr)
        return 1
    return 0


if __name__ == "__main__":
    sys.exit(main())
