#!/usr/bin/env python3
"""How soon the front panel answers the user while the instrument is silent.

Starts, under a private Xvfb, the demo panel with the instrument simulator in its silent mode
behind its only port, so that every read waits its full 2066 ms. Then, N times each, it
presses a key and times until the window shows the changed picture:
  - CONNECT: until the green button's picture goes (the port shows as open);
  - DISPLAY: until the blue button's picture comes (the display goes dark);
  - DISCONNECT: until the green button's picture is back;
and, with a fresh panel each time, connected, the close request (as a window manager sends
it) until the process has ended. Presses come after a random pause, so they land at any point
of a read under way. Prints the median and the worst of each.

Pixels are read straight from the X server (XGetImage on the button's area, polled every
millisecond or so); presses and the pointer go through the XTest extension, and the close
request is sent in-process: no helper program's start-up counts.

Usage: benchmarks/responsiveness.py [--build DIR] [--count N] [--display N] [--seed N]
Needs Xvfb, xdotool and a build of tqr350-demo and tqr350-simulator (cmake --build build).
"""

import argparse
import ctypes
import os
import random
import shutil
import statistics
import subprocess
import sys
import tempfile
import time

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
sys.path.insert(0, os.path.join(ROOT, "tests", "e2e"))
from panel_harness import PrivateDisplay, TestFailure, stop_process  # noqa: E402
PREPARE_TREE = os.path.join(ROOT, "tools", "simulator", "prepare_port_tree.sh")
CONNECT_KEY = (450, 527)
DISCONNECT_KEY = (370, 527)
DISPLAY_BUTTON = (661, 36)
GREEN_BUTTON = (593, 30, 38, 16)   # left, top, width, height in window pixels
BLUE_BUTTON = (641, 30, 40, 16)
SILENT_READ = 2.066                # seconds a read waits on a silent instrument
ANSWER_WAIT = 15.0
CONNECT_LINE = "Serial_win::clear() ttyUSB0 port"


def fail(message):
    print("responsiveness: " + message, file=sys.stderr)
    sys.exit(1)


class XImage(ctypes.Structure):
    _fields_ = [("width", ctypes.c_int), ("height", ctypes.c_int), ("xoffset", ctypes.c_int),
                ("format", ctypes.c_int), ("data", ctypes.c_void_p), ("byte_order", ctypes.c_int),
                ("bitmap_unit", ctypes.c_int), ("bitmap_bit_order", ctypes.c_int), ("bitmap_pad", ctypes.c_int),
                ("depth", ctypes.c_int), ("bytes_per_line", ctypes.c_int), ("bits_per_pixel", ctypes.c_int)]


class ClientMessage(ctypes.Structure):
    _fields_ = [("type", ctypes.c_int), ("serial", ctypes.c_ulong), ("send_event", ctypes.c_int),
                ("display", ctypes.c_void_p), ("window", ctypes.c_ulong), ("message_type", ctypes.c_ulong),
                ("format", ctypes.c_int), ("data", ctypes.c_long * 5)]


class XEvent(ctypes.Union):
    _fields_ = [("client", ClientMessage), ("pad", ctypes.c_long * 24)]


class Display:
    """A connection to the X server for reading pixels, pressing keys and asking for a close."""

    def __init__(self, name):
        x = self.x = ctypes.cdll.LoadLibrary("libX11.so.6")
        self.xtest = ctypes.cdll.LoadLibrary("libXtst.so.6")
        x.XOpenDisplay.restype = ctypes.c_void_p
        x.XOpenDisplay.argtypes = [ctypes.c_char_p]
        x.XGetImage.restype = ctypes.POINTER(XImage)
        x.XGetImage.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.c_int, ctypes.c_int, ctypes.c_uint,
                                ctypes.c_uint, ctypes.c_ulong, ctypes.c_int]
        x.XDestroyImage.argtypes = [ctypes.POINTER(XImage)]
        x.XDefaultRootWindow.restype = ctypes.c_ulong
        x.XDefaultRootWindow.argtypes = [ctypes.c_void_p]
        x.XTranslateCoordinates.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.c_ulong, ctypes.c_int,
                                            ctypes.c_int, ctypes.POINTER(ctypes.c_int), ctypes.POINTER(ctypes.c_int),
                                            ctypes.POINTER(ctypes.c_ulong)]
        x.XInternAtom.restype = ctypes.c_ulong
        x.XInternAtom.argtypes = [ctypes.c_void_p, ctypes.c_char_p, ctypes.c_int]
        x.XSendEvent.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.c_int, ctypes.c_long, ctypes.POINTER(XEvent)]
        x.XFlush.argtypes = [ctypes.c_void_p]
        x.XSync.argtypes = [ctypes.c_void_p, ctypes.c_int]
        x.XCloseDisplay.argtypes = [ctypes.c_void_p]
        self.xtest.XTestFakeMotionEvent.argtypes = [ctypes.c_void_p, ctypes.c_int, ctypes.c_int, ctypes.c_int,
                                                    ctypes.c_ulong]
        self.xtest.XTestFakeButtonEvent.argtypes = [ctypes.c_void_p, ctypes.c_uint, ctypes.c_int, ctypes.c_ulong]
        self.display = x.XOpenDisplay(name.encode())
        if not self.display:
            fail("cannot open the display " + name)
        self.root = x.XDefaultRootWindow(self.display)

    def close(self):
        self.x.XCloseDisplay(self.display)

    def pixels(self, window, area):
        """The raw bytes of the window's area as the server holds them now."""
        left, top, width, height = area
        image = self.x.XGetImage(self.display, window, left, top, width, height, ~0 & 0xFFFFFFFF, 2)  # ZPixmap
        if not image:
            return None
        data = ctypes.string_at(image.contents.data, image.contents.bytes_per_line * height)
        self.x.XDestroyImage(image)
        return data

    def press(self, window, position):
        """Moves the pointer onto the window pixel and clicks the first button there."""
        x, y, child = ctypes.c_int(), ctypes.c_int(), ctypes.c_ulong()
        self.x.XTranslateCoordinates(self.display, window, self.root, position[0], position[1],
                                     ctypes.byref(x), ctypes.byref(y), ctypes.byref(child))
        self.xtest.XTestFakeMotionEvent(self.display, -1, x.value, y.value, 0)
        self.xtest.XTestFakeButtonEvent(self.display, 1, 1, 0)
        self.xtest.XTestFakeButtonEvent(self.display, 1, 0, 0)
        self.x.XSync(self.display, 0)

    def request_close(self, window):
        event = XEvent()
        event.client.type = 33  # ClientMessage
        event.client.window = window
        event.client.message_type = self.x.XInternAtom(self.display, b"WM_PROTOCOLS", 0)
        event.client.format = 32
        event.client.data[0] = self.x.XInternAtom(self.display, b"WM_DELETE_WINDOW", 0)
        self.x.XSendEvent(self.display, window, 0, 0, ctypes.byref(event))
        self.x.XSync(self.display, 0)


class Panel:
    """The demo panel on the silent simulator's port, its window placed at the screen's corner."""

    def __init__(self, build, tree, environment, work, index):
        self.console = os.path.join(work, "panel%d.console" % index)
        with open(self.console, "w") as console:
            self.process = subprocess.Popen(
                [os.path.join(build, "tqr350-demo"), os.path.join(tree, "sys"), os.path.join(tree, "dev")],
                cwd=ROOT, env=environment, stdout=console, stderr=console)
        deadline = time.monotonic() + 60
        self.window = None
        while self.window is None:
            if self.process.poll() is not None or time.monotonic() > deadline:
                fail("the panel's window did not appear: " + self.console_text())
            found = subprocess.run(["xdotool", "search", "--onlyvisible", "--name", "^Veltrane Labs"],
                                   env=environment, capture_output=True, text=True)
            if found.stdout.split():
                self.window = int(found.stdout.split()[0])
            time.sleep(0.05)
        subprocess.run(["xdotool", "windowmove", "--sync", str(self.window), "0", "0"], env=environment, check=True)

    def console_text(self):
        with open(self.console, errors="replace") as console:
            return console.read()

    def wait_for_line(self, line, count):
        deadline = time.monotonic() + 30
        while self.console_text().count(line) < count:
            if time.monotonic() > deadline:
                fail("the panel never printed %r %d times: %s" % (line, count, self.console_text()))
            time.sleep(0.01)


def press_to_picture(display, panel, key, area):
    """Seconds from the press to the first change of the area's pixels; None if none came."""
    before = display.pixels(panel.window, area)
    pressed = time.monotonic()
    display.press(panel.window, key)
    while time.monotonic() - pressed < ANSWER_WAIT:
        if display.pixels(panel.window, area) != before:
            return time.monotonic() - pressed
        time.sleep(0.001)
    return None


def settle_randomly(rng):
    """A pause that puts the next press at a random point of the read under way."""
    time.sleep(0.3 + rng.uniform(0, SILENT_READ))


def measure_keys(display, panel, count, rng):
    results = {"CONNECT": [], "DISPLAY": [], "DISCONNECT": []}
    time.sleep(1.0)  # the first frames: the status line and the port's name in place
    for round_number in range(1, count + 1):
        results["CONNECT"].append(press_to_picture(display, panel, CONNECT_KEY, GREEN_BUTTON))
        panel.wait_for_line(CONNECT_LINE, round_number)
        settle_randomly(rng)
        results["DISPLAY"].append(press_to_picture(display, panel, DISPLAY_BUTTON, BLUE_BUTTON))
        press_to_picture(display, panel, DISPLAY_BUTTON, BLUE_BUTTON)  # on again, not counted
        settle_randomly(rng)
        results["DISCONNECT"].append(press_to_picture(display, panel, DISCONNECT_KEY, GREEN_BUTTON))
        time.sleep(0.3)
    return results


def measure_close(display, build, tree, environment, work, count, rng):
    times = []
    for index in range(count):
        panel = Panel(build, tree, environment, work, index + 1)
        time.sleep(1.0)
        if press_to_picture(display, panel, CONNECT_KEY, GREEN_BUTTON) is None:
            fail("the panel did not connect: " + panel.console_text())
        panel.wait_for_line(CONNECT_LINE, 1)
        settle_randomly(rng)
        requested = time.monotonic()
        display.request_close(panel.window)
        try:
            panel.process.wait(ANSWER_WAIT)
            times.append(time.monotonic() - requested)
        except subprocess.TimeoutExpired:
            times.append(None)
            stop_process(panel.process)
    return times


def report(name, times):
    answered = [t for t in times if t is not None]
    missing = len(times) - len(answered)
    if not answered:
        print("%-28s no answer in %d tries" % (name, len(times)))
        return
    print("%-28s %6d %12.1f %12.1f%s" % (name, len(answered), 1000 * statistics.median(answered),
                                         1000 * max(answered), "  (%d without answer)" % missing if missing else ""))


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n")[0])
    parser.add_argument("--build", default=os.path.join(ROOT, "build"))
    parser.add_argument("--count", type=int, default=20, help="presses of each key, and closes")
    parser.add_argument("--display", type=int, default=400, help="first display number tried")
    parser.add_argument("--seed", type=int, default=20, help="seed of the random pauses")
    options = parser.parse_args()
    build = os.path.abspath(options.build)
    for program in ("tqr350-demo", "tqr350-simulator"):
        if not os.access(os.path.join(build, program), os.X_OK):
            fail("no %s in %s: build it first" % (program, build))
    if shutil.which("Xvfb") is None or shutil.which("xdotool") is None:
        fail("needs Xvfb and xdotool (scripts/install-deps.sh installs them)")

    rng = random.Random(options.seed)
    try:
        server = PrivateDisplay(screen=(1280, 1024), numbers=range(options.display, options.display + 50))
    except TestFailure:
        fail("no free display number from %d on" % options.display)
    display_name = server.name
    environment = dict(os.environ, DISPLAY=display_name)
    work = tempfile.mkdtemp(prefix="tqr350-responsiveness.")
    simulator = panel = display = None
    try:
        simulator = subprocess.Popen([os.path.join(build, "tqr350-simulator"), "--silent"],
                                     stdout=subprocess.PIPE, stderr=subprocess.DEVNULL, text=True)
        terminal = simulator.stdout.readline().strip()
        tree = os.path.join(work, "port")
        subprocess.run(["bash", PREPARE_TREE, tree, terminal], check=True)
        display = Display(display_name)

        panel = Panel(build, tree, environment, work, 0)
        keys = measure_keys(display, panel, options.count, rng)
        display.request_close(panel.window)
        panel.process.wait(30)
        closes = measure_close(display, build, tree, environment, work, options.count, rng)

        print("Panel of %s, instrument silent (each read waits %d ms):" % (build, SILENT_READ * 1000))
        print("%-28s %6s %12s %12s" % ("", "times", "median ms", "worst ms"))
        for key, times in keys.items():
            report("press %s to picture" % key, times)
        report("close request to exit", closes)
    finally:
        if panel is not None:
            stop_process(panel.process)
        if display is not None:
            display.close()
        if simulator is not None:
            stop_process(simulator)
        server.close()
        shutil.rmtree(work, ignore_errors=True)


if __name__ == "__main__":
    main()
