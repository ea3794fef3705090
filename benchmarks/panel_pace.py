#!/usr/bin/env python3
"""What the front panel costs at rest and while readings stream in, in one run.

Five scenes, each under a private Xvfb of its own, with the programs started side by side:
  at rest:          a bare SFML window (tqr350_bare_window, drawing one picture at 60 frames/s),
                    GTKTerm (a serial terminal, for scale; skipped with a line when missing) and
                    the panel with no port open;
  10 and 100 bursts/s, readout view and trend view:
                    the bare window and the demo panel connected to its own simulator.
For each program: its share of one core over the span, its resident memory at the end, and the
ratios panel / bare window (and panel / GTKTerm at rest). The panel's targets are checked and
printed: at rest <= 0.3 %, 10 bursts/s <= 1.5 %, 100 bursts/s <= 8 % of a core.
With --baseline DIR a panel of another build folder (an older commit, say) runs beside in
every scene, so before and after are measured in the same run.

Usage: benchmarks/panel_pace.py [--build DIR] [--baseline DIR] [--span SECONDS] [--settle SECONDS]
                                [--display N]
Needs Xvfb, xdotool and a build (cmake --build build); GTKTerm is optional.
"""

import argparse
import os
import shutil
import sys
import tempfile
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import idle_cost  # noqa: E402
from idle_cost import (PANEL_TITLE, POINTER_PARKED, ROOT, WINDOW_WIDTH, PrivateDisplay, Program,  # noqa: E402
                       TestFailure, connect, fail, measure, panel_command, start_simulator,
                       wait_for_windows, xdotool)

TARGETS = {"rest": 0.3, 10: 1.5, 100: 8.0}   # % of a core, the panel's
SCENES = [("rest", None), (10, "readout"), (10, "trend"), (100, "readout"), (100, "trend")]


def cpu_seconds_fine(pid):
    """Time on a CPU that the process's threads have had so far, to the nanosecond (schedstat;
    the clock ticks of stat would round a resting program's cost to nothing or a tenth of a
    per cent). Threads that ended before the look are left out: the panel's live for good."""
    total = 0.0
    for task in os.listdir("/proc/%d/task" % pid):
        try:
            with open("/proc/%d/task/%s/schedstat" % (pid, task)) as schedstat:
                total += int(schedstat.read().split()[0]) / 1e9
        except (FileNotFoundError, ProcessLookupError):
            continue
    return total


def run_scene(options, builds, rate, view, display_number):
    """Runs one scene; returns its programs, measured (the bare window first)."""
    try:
        server = PrivateDisplay(screen=(2560, 1600), numbers=range(display_number, display_number + 50))
    except TestFailure:
        fail("no free display number from %d on" % display_number)
    environment = dict(os.environ, DISPLAY=server.name)
    work = tempfile.mkdtemp(prefix="tqr350-pace.")
    simulators, programs = [], []
    try:
        bare = [os.path.join(options.build, "benchmarks", "tqr350_bare_window")]
        programs.append(Program("bare SFML window", bare, environment, work))
        if rate is None and shutil.which("gtkterm"):
            programs.append(Program("gtkterm", [shutil.which("gtkterm")], environment, work))
        for index, (label, build) in enumerate(builds):
            tree = None
            if rate is not None:
                simulator, tree = start_simulator(builds[0][1], rate, work, "port%d" % index)
                simulators.append(simulator)
            # One at a time: the panels' windows have one title.
            programs.append(Program(label, panel_command(build, tree), environment, work, PANEL_TITLE))
            wait_for_windows(programs, environment)
        for index, program in enumerate(programs):  # side by side, none covering another
            xdotool(environment, "windowmove", "--sync", program.window, index * (WINDOW_WIDTH + 20), 0)
        panels = [p for p in programs if p.label.startswith("panel")]
        if rate is not None:
            for panel in panels:
                connect(panel, environment)
                if view == "trend":  # Right steps from the readout to the trend
                    xdotool(environment, "windowfocus", "--sync", panel.window)
                    xdotool(environment, "key", "Right")
        xdotool(environment, "mousemove", *POINTER_PARKED)
        time.sleep(options.settle)
        idle_cost.cpu_seconds = cpu_seconds_fine  # measure() then counts to the nanosecond
        measure(programs, options.span, server)
        return programs
    finally:
        idle_cost.close_scene(programs, simulators, server, environment, work)


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n")[0])
    parser.add_argument("--build", default=os.path.join(ROOT, "build"))
    parser.add_argument("--baseline", help="a second build folder whose panel runs beside the first")
    parser.add_argument("--span", type=float, default=10, help="seconds measured in each scene")
    parser.add_argument("--settle", type=float, default=3, help="seconds waited before each span")
    parser.add_argument("--display", type=int, default=400, help="first display number tried")
    options = parser.parse_args()
    if shutil.which("Xvfb") is None or shutil.which("xdotool") is None:
        fail("needs Xvfb and xdotool (scripts/install-deps.sh installs them)")
    if shutil.which("gtkterm") is None:
        print("gtkterm is not installed: the scene at rest goes without it (apt-get install gtkterm)")
    builds = [("panel", os.path.abspath(options.build))]
    if options.baseline:
        builds.append(("panel (baseline)", os.path.abspath(options.baseline)))
    for path in [os.path.join(options.build, "benchmarks", "tqr350_bare_window"),
                 os.path.join(options.build, "tqr350-simulator")] + \
            [os.path.join(b, name) for _, b in builds for name in ("tqr350", "tqr350-demo")]:
        if not os.access(path, os.X_OK):
            fail("no program at %s: build it first (cmake --build %s)" % (path, options.build))

    print("%-34s %-18s %10s %9s %12s %12s" % ("scene", "program", "CPU %", "RSS MiB", "CPU / bare", "RSS / bare"))
    verdicts = []
    for rate, view in SCENES:
        scene = "at rest, no port open" if rate is None or rate == "rest" else "%d bursts/s, %s view" % (rate, view)
        programs = run_scene(options, builds, None if rate == "rest" else rate, view, options.display)
        bare = programs[0]
        for program in programs:
            print("%-34s %-18s %10.2f %9.1f %12.3f %12.2f" % (
                scene, program.label, program.cpu_share, program.resident,
                program.cpu_share / max(bare.cpu_share, 1e-9), program.resident / bare.resident))
        gtkterm = [p for p in programs if p.label == "gtkterm"]
        panel = [p for p in programs if p.label == "panel"][0]
        if gtkterm:
            print("%-34s %-18s %10s (panel %.2f %% beside gtkterm %.2f %%)" % (
                scene, "panel / gtkterm", "", panel.cpu_share, gtkterm[0].cpu_share))
        target = TARGETS[rate]
        verdicts.append("%-34s panel %6.2f %% of a core, target <= %.1f %%: %s" % (
            scene, panel.cpu_share, target, "met" if panel.cpu_share <= target else "MISSED"))
        sys.stdout.flush()
    print("(CPU over %.0f s per scene without input after the settle; the bare window draws at 60 frames/s)"
          % options.span)
    for verdict in verdicts:
        print(verdict)


if __name__ == "__main__":
    main()
