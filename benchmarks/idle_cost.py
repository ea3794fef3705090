#!/usr/bin/env python3
"""What the front panel costs while nothing happens, set beside a bare SFML window.

Starts, at the same moment and under one private Xvfb, the front panel and a bare SFML window
of the same size that draws one picture in every frame at 60 frames/s (tqr350_bare_window,
built with the project). Once both windows are mapped and have settled, it measures over a
fixed span, for each program: the share of one core it used, its resident memory at the end,
and the time from its start to its window being mapped; then the ratio panel / bare window,
and the share of a core that the panel's port-list re-reads took (its thread "tqr350-ports";
a panel without that thread shows 0).

With --connected, the panel is the demo binary connected to its own instrument simulator
(ten bursts a second unless --rate says otherwise): the key CONNECT is clicked before the span.
With --baseline DIR, a second panel from another build folder (one built from an older commit,
say) runs beside the first under the same conditions, so before and after are measured in the
same run.

Usage: benchmarks/idle_cost.py [--build DIR] [--baseline DIR] [--connected] [--rate HZ]
                               [--span SECONDS] [--settle SECONDS] [--display N]
Run from anywhere; it needs Xvfb, xdotool and a build of tqr350, tqr350-demo,
tqr350-simulator and tqr350_bare_window (cmake --build build).
"""

import argparse
import os
import re
import shutil
import subprocess
import sys
import tempfile
import time

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
sys.path.insert(0, os.path.join(ROOT, "tests", "e2e"))
from panel_harness import PrivateDisplay, TestFailure, stop_process  # noqa: E402
CLOSE_WINDOW = os.path.join(ROOT, "tests", "tools", "close_window.py")
PREPARE_TREE = os.path.join(ROOT, "tools", "simulator", "prepare_port_tree.sh")
CONNECT_KEY = (450, 527)            # window pixels of the key CONNECT
WINDOW_WIDTH = 829
POINTER_PARKED = (2550, 1590)       # a screen corner that no window covers
CLOCK_TICKS = os.sysconf("SC_CLK_TCK")
PAGE_KIB = os.sysconf("SC_PAGE_SIZE") // 1024
MAP_WAIT = 60.0
PANEL_TITLE = "Veltrane Labs | TQR350"


def cpu_seconds(pid):
    """User and system time that the process has used so far."""
    with open("/proc/%d/stat" % pid) as stat:
        fields = stat.read().rsplit(")", 1)[1].split()
    return (int(fields[11]) + int(fields[12])) / CLOCK_TICKS


# The panel's thread that re-reads the port list while no port is open.
PORT_WATCHER_THREAD = "tqr350-ports"


def thread_cpu_seconds(pid, name):
    """Time on a CPU that the process's threads of that name have had so far, to the
    nanosecond (schedstat; the clock ticks of stat would round a re-read's cost away)."""
    total = 0.0
    for task in os.listdir("/proc/%d/task" % pid):
        try:
            with open("/proc/%d/task/%s/comm" % (pid, task)) as comm:
                if comm.read().strip() != name:
                    continue
            with open("/proc/%d/task/%s/schedstat" % (pid, task)) as schedstat:
                total += int(schedstat.read().split()[0]) / 1e9
        except FileNotFoundError:  # the thread ended
            continue
    return total


def resident_mib(pid):
    with open("/proc/%d/statm" % pid) as statm:
        return int(statm.read().split()[1]) * PAGE_KIB / 1024


class Program:
    """One measured program: its process, its window, and what was measured of it."""

    def __init__(self, label, command, environment, work, title=None):
        self.label = label
        # The window library names the window's class after the program's first argument:
        # a name of its own tells this program's window from the others. The panel names its
        # class itself, so its window is found by its title (title), one panel at a time.
        self.name = "".join(c if c.isalnum() else "_" for c in label)
        self.title = title
        self.console = os.path.join(work, self.name + ".console")
        with open(self.console, "w") as console:
            self.started = time.monotonic()
            self.process = subprocess.Popen([self.name] + command[1:], executable=command[0], cwd=ROOT,
                                            env=environment, stdout=console, stderr=console)
        self.window = None
        self.mapped_after = None
        self.cpu_share = None
        self.watcher_share = None
        self.resident = None

    def console_text(self):
        with open(self.console, errors="replace") as console:
            return console.read()

    def find_window(self, environment, taken=()):
        """Looks once for the program's mapped window, not one of those taken by other programs;
        notes when it was first seen."""
        search = ["--name", "^%s$" % re.escape(self.title)] if self.title else ["--classname", "^%s$" % self.name]
        found = subprocess.run(["xdotool", "search", "--onlyvisible"] + search,
                               env=environment, capture_output=True, text=True)
        ids = [window for window in found.stdout.split() if window not in taken]
        if ids:
            self.mapped_after = time.monotonic() - self.started
            self.window = ids[0]


def fail(message):
    print("idle_cost: " + message, file=sys.stderr)
    sys.exit(1)


def start_simulator(build, rate, work, name):
    """An instrument simulator on a pseudo-terminal, listed as ttyUSB0 in WORK/NAME."""
    simulator = subprocess.Popen([os.path.join(build, "tqr350-simulator"), "--rate", str(rate), "--seed", "7"],
                                 stdout=subprocess.PIPE, stderr=subprocess.DEVNULL, text=True)
    terminal = simulator.stdout.readline().strip()
    if not terminal:
        stop_process(simulator)
        fail("the simulator named no terminal")
    tree = os.path.join(work, name)
    subprocess.run(["bash", PREPARE_TREE, tree, terminal], check=True)
    return simulator, tree


def panel_command(build, connected_tree):
    if connected_tree is None:
        return [os.path.join(build, "tqr350")]
    return [os.path.join(build, "tqr350-demo"), os.path.join(connected_tree, "sys"), os.path.join(connected_tree, "dev")]


def xdotool(environment, *arguments):
    subprocess.run(["xdotool"] + [str(a) for a in arguments], env=environment, check=True,
                   stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)


def wait_for_windows(programs, environment):
    deadline = time.monotonic() + MAP_WAIT
    while any(p.window is None for p in programs):
        for program in programs:
            if program.window is None:
                if program.process.poll() is not None:
                    fail("%s ended at start: %s" % (program.label, program.console_text()))
                program.find_window(environment, [p.window for p in programs if p.window is not None])
        if time.monotonic() > deadline:
            fail("a window did not appear within %.0f s" % MAP_WAIT)
        time.sleep(0.01)


def measure(programs, span, server):
    """Each program's share of a core over the span and its resident memory at the end;
    returns the X server's share."""
    before = [cpu_seconds(p.process.pid) for p in programs]
    watchers_before = [thread_cpu_seconds(p.process.pid, PORT_WATCHER_THREAD) for p in programs]
    server_before = cpu_seconds(server.process.pid)
    time.sleep(span)
    for program, start, watcher_start in zip(programs, before, watchers_before):
        if program.process.poll() is not None:
            fail("%s ended during the span: %s" % (program.label, program.console_text()))
        program.cpu_share = 100.0 * (cpu_seconds(program.process.pid) - start) / span
        program.watcher_share = 100.0 * (thread_cpu_seconds(program.process.pid, PORT_WATCHER_THREAD)
                                         - watcher_start) / span
        program.resident = resident_mib(program.process.pid)
    return 100.0 * (cpu_seconds(server.process.pid) - server_before) / span


def connect(program, environment):
    """Clicks CONNECT on a panel until it has opened its port. A click that comes before the
    panel's first frame finds no port selected yet, so it is tried again."""
    for _ in range(10):
        xdotool(environment, "mousemove", "--window", program.window, *CONNECT_KEY)
        xdotool(environment, "click", 1)
        deadline = time.monotonic() + 5
        while time.monotonic() < deadline:
            if "Serial_win::clear() ttyUSB0 port" in program.console_text():
                return
            time.sleep(0.05)
    fail("%s did not connect: %s" % (program.label, program.console_text()))


def report(programs, server_share, span):
    print("%-22s %12s %12s %18s" % ("program", "CPU % core", "RSS MiB", "start to map ms"))
    for program in programs:
        print("%-22s %12.1f %12.1f %18.0f" % (program.label, program.cpu_share, program.resident,
                                               1000 * program.mapped_after))
    bare = programs[0]
    for program in programs[1:]:
        print("%-22s %12.3f %12.2f %18.2f" % (program.label + " / bare", program.cpu_share / max(bare.cpu_share, 1e-9),
                                               program.resident / bare.resident,
                                               program.mapped_after / bare.mapped_after))
    print("(CPU over %.0f s without input; the X server drawing for all of them used %.1f %% of a core)"
          % (span, server_share))
    for program in programs[1:]:
        print("%s: its port-list re-reads (thread %s) used %.3f %% of a core"
              % (program.label, PORT_WATCHER_THREAD, program.watcher_share))


def close_scene(programs, simulators, server, environment, work):
    """Closes the windows as a user does (a program that will not end is stopped), then the
    simulators, the display and the scratch folder."""
    for program in programs:
        if program.window is not None and program.process.poll() is None:
            subprocess.run([sys.executable, CLOSE_WINDOW, program.window], env=environment,
                           stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    for program in programs:
        try:
            program.process.wait(10)
        except subprocess.TimeoutExpired:
            stop_process(program.process)
    for simulator in simulators:
        stop_process(simulator)
    server.close()
    shutil.rmtree(work, ignore_errors=True)


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n")[0])
    parser.add_argument("--build", default=os.path.join(ROOT, "build"))
    parser.add_argument("--baseline", help="a second build folder whose panel runs beside the first")
    parser.add_argument("--connected", action="store_true", help="connect each panel to a simulator")
    parser.add_argument("--rate", type=float, default=10, help="the simulators' bursts a second")
    parser.add_argument("--span", type=float, default=10, help="seconds measured")
    parser.add_argument("--settle", type=float, default=3, help="seconds waited before the span")
    parser.add_argument("--display", type=int, default=300, help="first display number tried")
    options = parser.parse_args()
    if shutil.which("Xvfb") is None or shutil.which("xdotool") is None:
        fail("needs Xvfb and xdotool (scripts/install-deps.sh installs them)")
    builds = [("panel", os.path.abspath(options.build))]
    if options.baseline:
        builds.append(("panel (baseline)", os.path.abspath(options.baseline)))

    needed = [os.path.join(options.build, "benchmarks", "tqr350_bare_window"), os.path.join(options.build, "tqr350-simulator")]
    needed += [os.path.join(build, "tqr350-demo" if options.connected else "tqr350") for _, build in builds]
    for path in needed:
        if not os.access(path, os.X_OK):
            fail("no program at %s: build it first (cmake --build %s)" % (path, options.build))

    try:
        server = PrivateDisplay(screen=(2560, 1600), numbers=range(options.display, options.display + 50))
    except TestFailure:
        fail("no free display number from %d on" % options.display)
    display = server.name
    environment = dict(os.environ, DISPLAY=display)
    work = tempfile.mkdtemp(prefix="tqr350-idle-cost.")
    simulators, programs = [], []
    try:
        trees = []
        for index, (_, build) in enumerate(builds):
            if options.connected:
                simulator, tree = start_simulator(builds[0][1], options.rate, work, "port%d" % index)
                simulators.append(simulator)
                trees.append(tree)
            else:
                trees.append(None)
        bare = [os.path.join(options.build, "benchmarks", "tqr350_bare_window")]
        programs.append(Program("bare SFML window", bare, environment, work))
        for (label, build), tree in zip(builds, trees):  # one at a time: their windows have one title
            programs.append(Program(label, panel_command(build, tree), environment, work, PANEL_TITLE))
            wait_for_windows(programs, environment)

        for index, program in enumerate(programs):   # side by side, none covering another
            xdotool(environment, "windowmove", "--sync", program.window, index * (WINDOW_WIDTH + 20), 0)
        if options.connected:
            for program in programs[1:]:
                connect(program, environment)
        xdotool(environment, "mousemove", *POINTER_PARKED)
        time.sleep(options.settle)
        server_share = measure(programs, options.span, server)
        mode = "connected, %g bursts/s" % options.rate if options.connected else "at rest, no port open"
        print("Display %s, %s:" % (display, mode))
        report(programs, server_share, options.span)
    finally:
        close_scene(programs, simulators, server, environment, work)


if __name__ == "__main__":
    main()
