"""The windowless logger loads no graphics library, and the window is a program of its own
that the front (tqr350, tqr350-demo) becomes: the logger's memory map without libGL, libX11,
libxcb or SFML, through the demo over the simulator and through the shipped program waiting
for its port; and the front's one error line when its panel program is missing or cannot run.

Usage: logger_libraries_e2e_test.py CASE   (the test registration runs each case as its own test)
"""

import os
import re
import shutil
import signal
import subprocess
import sys
import tempfile

from logger_e2e_test import LoggerRun, without_display
from panel_harness import WAIT, LineLog, check, env_path, line_count, run_cases, stop_process, wait_until

# The graphics stack: OpenGL (libGL, libGLX, libOpenGL, libEGL), X11 and its transport, SFML.
GRAPHICS = re.compile(r"^lib(GL|GLX|GLdispatch|OpenGL|EGL|X11|xcb|sfml)")


def graphics_libraries(pid):
    with open("/proc/%d/maps" % pid) as maps:
        names = {os.path.basename(line.split()[-1]) for line in maps if "/" in line}
    return sorted(name for name in names if GRAPHICS.match(name))


def check_no_graphics(pid, what):
    found = graphics_libraries(pid)
    check(not found, "%s maps graphics libraries: %s" % (what, ", ".join(found)))


def demo_logger_maps_no_graphics_library():
    """The logger at work (readings recorded): nothing of the graphics stack in its map."""
    run = None
    try:
        csv = os.path.join(tempfile.gettempdir(), "tqr350-libraries-%d.csv" % os.getpid())
        run = LoggerRun(["--record", csv], rate=100)
        wait_until("readings recorded", lambda: line_count(csv) > 20)
        check_no_graphics(run.logger.pid, "the demo's logger")
        run.end_with(signal.SIGTERM)
        os.remove(csv)
    finally:
        if run:
            run.close()


def shipped_logger_maps_no_graphics_library():
    """tqr350 --no-window itself, waiting for a port that is not there."""
    work = tempfile.mkdtemp(prefix="tqr350-libraries-")
    logger = None
    try:
        port = "ttyTQR350absent"
        logger = subprocess.Popen([env_path("TQR350_PANEL"), "--no-window", "--port", port, "--record", "r.csv"],
                                  cwd=work, env=without_display(), stdin=subprocess.DEVNULL, stdout=subprocess.PIPE,
                                  stderr=subprocess.PIPE)
        stdout = LineLog(logger.stdout, "logger stdout")
        stderr = LineLog(logger.stderr, "logger stderr")
        stdout.wait_for(("Waiting for " + port).encode())
        check_no_graphics(logger.pid, "tqr350 --no-window")
        logger.send_signal(signal.SIGTERM)
        status = logger.wait(WAIT)
        stderr.wait_closed()
        check(status == 0, "exit status %d after SIGTERM; stderr:\n%s" % (status, stderr.dump()))
    finally:
        stop_process(logger)
        shutil.rmtree(work, ignore_errors=True)


def front_without_its_panel_program_says_so():
    """A front copied alone still answers --version and --no-window refusals, and asked for the
    window says in one line which panel program it looked for and why it cannot run it: not
    there (beside it, nor at its installed place), or there but not executable."""
    work = tempfile.mkdtemp(prefix="tqr350-alone-")
    try:
        folder = os.path.join(work, "bin")
        os.makedirs(os.path.join(work, "sys"))
        os.makedirs(os.path.join(work, "dev"))
        os.makedirs(folder)
        for variable, name, before in (("TQR350_PANEL", "tqr350", []),
                                       ("TQR350_DEMO", "tqr350-demo", [os.path.join(work, "sys"), os.path.join(work, "dev")])):
            front = os.path.join(folder, name)
            shutil.copy(env_path(variable), front)
            if name == "tqr350":
                version = subprocess.run([front, "--version"], capture_output=True, timeout=WAIT, env=without_display())
                check(version.returncode == 0 and version.stdout.startswith(b"tqr350 "),
                      "the front alone: --version gives %r" % (version,))
            beside = os.path.join(folder, name + "-panel")
            installed = os.path.join(work, "libexec", "tqr350", name + "-panel")
            for case, prepare, expected in (
                    ("missing", lambda: None, "no %s-panel at %s or %s" % (name, beside, installed)),
                    ("not executable", lambda: open(beside, "w").close(), "%s: Permission denied" % beside)):
                prepare()
                result = subprocess.run([front] + before + ["--port", "ttyUSB0"], capture_output=True, timeout=WAIT,
                                        env=dict(os.environ, DISPLAY=":65000"), cwd=work)
                message = ("Error: Cannot open the window: %s\n" % expected).encode()
                check((result.returncode, result.stdout, result.stderr) == (1, b"", message),
                      "%s, panel program %s: status %d, stdout %r, stderr %r (expected %r)"
                      % (name, case, result.returncode, result.stdout, result.stderr, message))
    finally:
        shutil.rmtree(work, ignore_errors=True)


CASES = {case.__name__: case for case in (demo_logger_maps_no_graphics_library, shipped_logger_maps_no_graphics_library,
                                          front_without_its_panel_program_says_so)}

if __name__ == "__main__":
    sys.exit(run_cases(CASES, sys.argv))
