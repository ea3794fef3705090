"""Runs the real front panel against the instrument simulator on a private X display.

The pieces: a private Xvfb, the simulator (driven through its command input), the demo panel
binary pointed at a prepared folder that lists the simulator's terminal as ttyUSB0, console
capture of both, clicks with xdotool, screenshots with ImageMagick, and a close request sent
as a window manager would send it.

Paths come from the environment that the test registration sets:
TQR350_DEMO, TQR350_SIMULATOR, TQR350_WM_CLOSE, TQR350_PREPARE_TREE, TQR350_ASSET_DIR.
"""

import atexit
import os
import random
import re
import shutil
import signal
import subprocess
import sys
import tempfile
import threading
import time

# The programs under test read no settings file of the user who runs the tests: their
# settings folder is one that is never there (the settings tests name their files).
os.environ["XDG_CONFIG_HOME"] = "/nonexistent/tqr350-tests-settings"

PORT_NAME = "ttyUSB0"
WINDOW_TITLE = "Veltrane Labs | TQR350"
WINDOW_SIZE = (829, 603)

# Key centres in window pixels.
CONNECT_KEY = (450, 527)
DISCONNECT_KEY = (370, 527)
LINK_BUTTON = (611, 36)
DISPLAY_BUTTON = (661, 36)
POWER_SWITCH = (92, 496)

# Screen areas (left, top, right, bottom; right and bottom excluded).
STATUS_AREA = (185, 85, 580, 200)      # the port list and the "Connect to: " line
READOUT_AREA = (185, 85, 476, 425)     # the four channel lines, left of the unit column
DISPLAY_AREA = (180, 85, 580, 425)     # everything the display shows, units included
GREEN_BUTTON_AT = (593, 30)
BLUE_BUTTON_AT = (641, 30)


def fitted(position, size):
    """The window pixel that shows the panel point position in a window of this size: the
    panel scaled evenly to fit and centred, with bars at the sides or top and bottom."""
    scale = min(size[0] / WINDOW_SIZE[0], size[1] / WINDOW_SIZE[1])
    left = (size[0] - WINDOW_SIZE[0] * scale) / 2
    top = (size[1] - WINDOW_SIZE[1] * scale) / 2
    return (int(left + (position[0] + 0.5) * scale), int(top + (position[1] + 0.5) * scale))


# What the window library prints before it aborts when the display refuses its connection.
WINDOW_LIBRARY_DISPLAY_FAILURE = b"Failed to open X11 display"

# Each wait is generous: a silent port makes a frame last about two seconds, and the
# sanitizer build draws slowly.
WAIT = 60.0


class TestFailure(Exception):
    pass


def check(condition, message):
    if not condition:
        raise TestFailure(message)


def wait_until(what, predicate, timeout=WAIT, interval=0.1):
    """Polls predicate until it returns something true; returns that."""
    deadline = time.monotonic() + timeout
    while True:
        result = predicate()
        if result:
            return result
        if time.monotonic() > deadline:
            raise TestFailure("timed out waiting for " + what)
        time.sleep(interval)


# The first line of every recording.
RECORDING_HEADER = b"time,C1,C2,C3,C4\n"


def complete_lines(path, start=b""):
    """The lines after start of a file another process writes, once what is there is whole:
    None while the file is missing, still shorter than start (its header, or all it held
    before), or its last line not yet ended. A beginning other than start fails at once."""
    try:
        with open(path, "rb") as stream:
            data = stream.read()
    except FileNotFoundError:
        return None
    if len(data) < len(start) and start.startswith(data):
        return None
    check(data.startswith(start), "%s does not begin with %r: %r" % (path, start[:100], data[:200]))
    rest = data[len(start):]
    if rest and not rest.endswith(b"\n"):
        return None
    return rest.split(b"\n")[:-1]


def wait_for_lines(what, path, count=0, start=RECORDING_HEADER, timeout=WAIT):
    """Waits until the file holds start and at least count whole lines after it, its last line
    ended (see complete_lines); returns all of those lines, without their line ends."""
    def attempt():
        lines = complete_lines(path, start)
        return [lines] if lines is not None and len(lines) >= count else None
    return wait_until(what, attempt, timeout)[0]


def line_count(path):
    """How many lines a file holds so far; 0 before it is made."""
    try:
        with open(path, "rb") as stream:
            return stream.read().count(b"\n")
    except FileNotFoundError:
        return 0


def point_port_entry_nowhere(port_root, name):
    """Leaves the port's device entry pointing nowhere, as a device unplugged leaves it. Left
    to the terminal's own path once the simulator has hung up, the entry would lead to
    whichever terminal another process is given that number next, and the program would take
    that one for the instrument coming back. Done while the port is open, it changes nothing
    for the open port, and no program can open the number once it is free."""
    link = os.path.join(port_root, "dev", name)
    spare = link + ".moving"
    os.symlink(os.path.join(port_root, "dev", ".unplugged-" + name), spare)
    os.replace(spare, link)


def hang_up_for_good(simulator, port_root, name):
    """The simulator hangs up, its port's entry first pointed nowhere."""
    point_port_entry_nowhere(port_root, name)
    simulator.command("hangup")


def env_path(name):
    value = os.environ.get(name)
    if not value:
        raise TestFailure(name + " is not set")
    return value


# --------------------------------------------------------------------------------------
# Pictures: raw RGB rasters read through ImageMagick as PPM.
# --------------------------------------------------------------------------------------

class Picture:
    def __init__(self, width, height, rgb):
        self.width, self.height, self.rgb = width, height, rgb

    @staticmethod
    def from_ppm(data):
        fields = []
        position = 0
        while len(fields) < 4:  # magic, width, height, maximum, with comments skipped
            while data[position:position + 1].isspace():
                position += 1
            if data[position:position + 1] == b"#":
                position = data.index(b"\n", position)
                continue
            end = position
            while not data[end:end + 1].isspace():
                end += 1
            fields.append(data[position:end])
            position = end
        check(fields[0] == b"P6" and fields[3] == b"255", "unexpected picture format")
        width, height = int(fields[1]), int(fields[2])
        rgb = data[position + 1:position + 1 + width * height * 3]
        check(len(rgb) == width * height * 3, "truncated picture")
        return Picture(width, height, rgb)

    def pixel(self, x, y):
        offset = (y * self.width + x) * 3
        return tuple(self.rgb[offset:offset + 3])

    def differing_pixels(self, other, area, tolerance=3):
        """How many pixels of area differ by more than tolerance in some colour channel."""
        left, top, right, bottom = area
        check(right <= min(self.width, other.width) and bottom <= min(self.height, other.height),
              "area %s lies outside a picture" % (area,))
        count = 0
        for y in range(top, bottom):
            a = self.rgb[(y * self.width + left) * 3:(y * self.width + right) * 3]
            b = other.rgb[(y * other.width + left) * 3:(y * other.width + right) * 3]
            if a == b:
                continue
            for i in range(0, len(a), 3):
                if (abs(a[i] - b[i]) > tolerance or abs(a[i + 1] - b[i + 1]) > tolerance
                        or abs(a[i + 2] - b[i + 2]) > tolerance):
                    count += 1
        return count

    def same(self, other, area):
        return self.differing_pixels(other, area) == 0


def magick(arguments):
    result = subprocess.run(["convert"] + arguments + ["-depth", "8", "ppm:-"], stdout=subprocess.PIPE,
                            stderr=subprocess.PIPE, timeout=60)
    check(result.returncode == 0, "convert failed: " + result.stderr.decode(errors="replace"))
    return Picture.from_ppm(result.stdout)


def picture_size(path):
    result = subprocess.run(["identify", "-format", "%w %h", path], stdout=subprocess.PIPE,
                            stderr=subprocess.PIPE, timeout=60, check=True)
    width, height = result.stdout.split()
    return int(width), int(height)


class PanelArt:
    """What the window must show where no text is drawn, built from the asset files."""

    def __init__(self, asset_dir):
        base = os.path.join(asset_dir, "medias", "base_white.png")
        green = os.path.join(asset_dir, "medias", "butt_green_off.png")
        blue = os.path.join(asset_dir, "medias", "butt_blue_off.png")
        canvas = ["-size", "%dx%d" % WINDOW_SIZE, "xc:black", base, "-geometry", "+0+0",
                  "-composite"]
        self.bare = magick(canvas)
        self.with_green = magick(canvas + [green, "-geometry", "+%d+%d" % GREEN_BUTTON_AT,
                                           "-composite"])
        self.with_blue = magick(canvas + [blue, "-geometry", "+%d+%d" % BLUE_BUTTON_AT,
                                          "-composite"])
        self.green_area = self._area(GREEN_BUTTON_AT, picture_size(green))
        self.blue_area = self._area(BLUE_BUTTON_AT, picture_size(blue))
        check(not self.bare.same(self.with_green, self.green_area),
              "the green button picture does not differ from the panel under it")
        check(not self.bare.same(self.with_blue, self.blue_area),
              "the blue button picture does not differ from the panel under it")

    @staticmethod
    def _area(position, size):
        x, y = position
        return (x, y, min(x + size[0], WINDOW_SIZE[0]), min(y + size[1], WINDOW_SIZE[1]))


# --------------------------------------------------------------------------------------
# Processes
# --------------------------------------------------------------------------------------

class LineLog:
    """Collects the lines of one output stream of a child, as raw bytes without the line feed."""

    def __init__(self, stream, name):
        self.name = name
        self.lines = []
        self.partial = b""
        self.closed = False
        self.condition = threading.Condition()
        self.thread = threading.Thread(target=self._pump, args=(stream,), daemon=True)
        self.thread.start()

    def _pump(self, stream):
        while True:
            chunk = stream.read1(4096) if hasattr(stream, "read1") else stream.read(4096)
            with self.condition:
                if not chunk:
                    if self.partial:
                        self.lines.append(self.partial)
                        self.partial = b""
                    self.closed = True
                    self.condition.notify_all()
                    return
                pieces = (self.partial + chunk).split(b"\n")
                self.partial = pieces.pop()
                self.lines.extend(pieces)
                self.condition.notify_all()

    def snapshot(self):
        with self.condition:
            return list(self.lines)

    def count(self, line):
        return self.snapshot().count(line)

    def wait_for_count(self, line, count, timeout=WAIT):
        """Waits until line has been seen at least count times."""
        deadline = time.monotonic() + timeout
        with self.condition:
            while self.lines.count(line) < count:
                left = deadline - time.monotonic()
                if left <= 0 or self.closed:
                    raise TestFailure("%s never showed %r (%d times); it has:\n%s" % (
                        self.name, line, count, self.dump()))
                self.condition.wait(min(left, 0.5))

    def wait_for(self, line, timeout=WAIT):
        self.wait_for_count(line, 1, timeout)

    def wait_closed(self, timeout=WAIT):
        self.thread.join(timeout)

    def dump(self):
        return "\n".join(repr(line) for line in self.lines[-40:])


def closing_is_last(log, closed_line):
    """True when the port's closing line is the last line but for the connection's statistics,
    which follow it, one line for each channel with a reading, in channel order."""
    lines = log.snapshot()
    summary = []
    while lines and lines[-1].startswith(b"Statistics "):
        summary.insert(0, lines.pop())
    channels = [re.match(rb"Statistics \S+ (C[1-4]): n \d+, ", line) for line in summary]
    in_order = all(channels) and [m.group(1) for m in channels] == sorted(set(m.group(1) for m in channels))
    return bool(lines) and lines[-1] == closed_line and in_order


def stop_process(process):
    if process is None or process.poll() is not None:
        return
    process.send_signal(signal.SIGTERM)
    try:
        process.wait(10)
    except subprocess.TimeoutExpired:
        process.kill()
        process.wait(10)


def display_numbers():
    """The range Xvfb display numbers are drawn from: TQR350_XVFB_DISPLAYS ("151-159") where
    several people share a machine, else 200-999."""
    given = os.environ.get("TQR350_XVFB_DISPLAYS", "")
    low, _, high = given.partition("-")
    if low.isdigit() and high.isdigit() and int(low) <= int(high):
        return int(low), int(high)
    return 200, 999


class PrivateDisplay:
    """An Xvfb of our own, so no other window can take our clicks. The display number is drawn
    from a range that fixed-number servers rarely use; a taken number is skipped. -noreset: an
    X server otherwise resets when its last client leaves (an xdotool call, say), and a client
    that connects during the reset is refused."""

    def __init__(self, screen=(1280, 1024), numbers=None):
        """numbers: the display numbers to try, in order; by default twenty drawn at random."""
        self.screen = screen
        if numbers is None:
            low, high = display_numbers()
            numbers = [random.randrange(low, high + 1) for _ in range(20)]
        for number in numbers:
            if os.path.exists("/tmp/.X%d-lock" % number):
                continue
            if self._start(number):
                self.name = ":%d" % number
                return
        raise TestFailure("no Xvfb display could be started")

    def _start(self, number):
        read_end, write_end = os.pipe()
        self.process = subprocess.Popen(
            ["Xvfb", ":%d" % number, "-displayfd", str(write_end), "-screen", "0", "%dx%dx24" % self.screen,
             "-nolisten", "tcp", "-noreset"],
            pass_fds=(write_end,), stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        os.close(write_end)
        answer = b""
        try:
            while not answer.endswith(b"\n"):  # written once the server takes clients
                chunk = os.read(read_end, 16)
                if not chunk:
                    break
                answer += chunk
        finally:
            os.close(read_end)
        if answer.strip() == str(number).encode():
            return True
        stop_process(self.process)
        return False

    def close(self):
        stop_process(self.process)


class Simulator:
    """The simulator at rate bursts a second, with fixed values (drifting ones for None) and
    further options."""

    def __init__(self, simulator, values, environment, rate=20, options=()):
        fixed = ["--values", values] if values else []
        self.process = subprocess.Popen(
            [simulator, "--commands", "--rate", str(rate)] + fixed + list(options),
            stdin=subprocess.PIPE, stdout=subprocess.PIPE, stderr=subprocess.PIPE, env=environment)
        self.stdout = LineLog(self.process.stdout, "simulator stdout")
        self.stderr = LineLog(self.process.stderr, "simulator stderr")
        self.terminal = wait_until("the simulator's terminal",
                                   lambda: self.stdout.snapshot()[:1]).pop().decode()

    def command(self, line):
        self.process.stdin.write(line.encode() + b"\n")
        self.process.stdin.flush()

    def close(self):
        if self.process.poll() is None:
            try:
                self.process.stdin.close()
            except OSError:
                pass
        stop_process(self.process)


# The panel keeps the user's choices in the settings folder, and W records into Documents: a
# test's runs keep theirs in a folder of the test's own, never the user's.
_OWN_HOME = tempfile.mkdtemp(prefix="tqr350-e2e-home-")
atexit.register(shutil.rmtree, _OWN_HOME, True)
os.environ["XDG_CONFIG_HOME"] = os.path.join(_OWN_HOME, "config")
os.environ["XDG_DOCUMENTS_DIR"] = os.path.join(_OWN_HOME, "Documents")


class PanelRun:
    """One run of the demo panel with the simulator behind its only port. panel_arguments go
    after the demo's two folders; rate is the simulator's bursts a second. config_home is the
    settings folder's parent (XDG_CONFIG_HOME), so that two runs given one keep the state from
    one to the next; by default each run has its own, empty."""

    port_name = PORT_NAME

    def __init__(self, values, panel_arguments=(), rate=20, simulator_options=(), screen=(1280, 1024),
                 config_home=None):
        self.work = tempfile.mkdtemp(prefix="tqr350-e2e-")
        self.config_home = config_home or os.path.join(self.work, "config")
        self.display = self.simulator = self.panel = None
        self.screen = screen
        try:
            self._start(values, list(panel_arguments), rate, simulator_options)
        except BaseException:
            self.close()
            raise

    def _start(self, values, panel_arguments, rate, simulator_options):
        asset_dir = env_path("TQR350_ASSET_DIR")
        self.art = PanelArt(asset_dir)
        self.display = PrivateDisplay(self.screen)
        self.environment = dict(os.environ, DISPLAY=self.display.name, XDG_CONFIG_HOME=self.config_home,
                                XDG_DOCUMENTS_DIR=os.path.join(self.work, "Documents"))
        self.simulator = Simulator(env_path("TQR350_SIMULATOR"), values, self.environment, rate,
                                   simulator_options)
        self.port_root = port_root = os.path.join(self.work, "port")
        subprocess.run([env_path("TQR350_PREPARE_TREE"), port_root, self.simulator.terminal, self.port_name],
                       check=True, timeout=60)
        self.port_tree_ready(port_root)
        command = [env_path("TQR350_DEMO"), os.path.join(port_root, "sys"), os.path.join(port_root, "dev")]
        self._start_panel(command + panel_arguments, asset_dir)

    def _start_panel(self, command, folder):
        """Starts the panel and finds its window. The window library aborts when its own
        connection to the display is refused, as a busy X server does now and then, even after
        the panel's check found the display: such a start is tried once more."""
        for attempt in (1, 2):
            self.panel = subprocess.Popen(command, cwd=folder, stdin=subprocess.DEVNULL, stdout=subprocess.PIPE,
                                          stderr=subprocess.PIPE, env=self.environment)
            self.stdout = LineLog(self.panel.stdout, "panel stdout")
            self.stderr = LineLog(self.panel.stderr, "panel stderr")
            try:
                self.window = self._find_window()
                return
            except TestFailure:
                if attempt == 2 or not self._display_refused_the_window_library():
                    raise
                print("retrying the start: the window library could not open the display %s (status %s)"
                      % (self.display.name, self.panel.returncode), file=sys.stderr, flush=True)

    def _display_refused_the_window_library(self):
        if self.panel.poll() is None:
            return False
        self.stderr.wait_closed()
        return any(WINDOW_LIBRARY_DISPLAY_FAILURE in line for line in self.stderr.snapshot())

    def port_tree_ready(self, port_root):
        """Called once the port's folder tree is laid out; a subclass may change it."""

    def _xdotool(self, *arguments):
        result = subprocess.run(["xdotool"] + list(arguments), stdout=subprocess.PIPE,
                                stderr=subprocess.PIPE, env=self.environment, timeout=WAIT)
        check(result.returncode == 0, "xdotool %s failed: %s" % (
            " ".join(arguments), result.stderr.decode(errors="replace")))
        return result.stdout.decode()

    def _find_window(self):
        def search():
            check(self.panel.poll() is None,
                  "the panel ended at start with status %s (display %s, Xvfb %s); stdout:\n%s\nstderr:\n%s"
                  % (self.panel.returncode, self.display.name,
                     "running" if self.display.process.poll() is None else "ended",
                     self.stdout.dump(), self.stderr.dump()))
            # Only a mapped window: an unmapped one cannot be shot or clicked yet.
            result = subprocess.run(["xdotool", "search", "--onlyvisible", "--name",
                                     "^%s$" % re.escape(WINDOW_TITLE)],
                                    stdout=subprocess.PIPE, stderr=subprocess.DEVNULL,
                                    env=self.environment, timeout=WAIT)
            ids = result.stdout.split()
            return ids[0].decode() if ids else None
        window = wait_until("the panel's window", search)
        self._xdotool("windowmove", "--sync", window, "0", "0")
        return window

    # The key acts on the cursor's position when the panel handles the press, which may be a
    # frame later: the pointer stays on the key until the caller has seen the effect.
    def click(self, position):
        self._xdotool("mousemove", "--window", self.window, str(position[0]), str(position[1]),
                      "click", "1")

    def resize(self, width, height):
        """Gives the window this size, as a user dragging its border does, and waits for it."""
        self._xdotool("windowsize", "--sync", self.window, str(width), str(height))

    def press_keys(self, *keys):
        """Types keys (xdotool's names: "Return", "ctrl+q") into the window, given the focus."""
        self._xdotool("windowfocus", "--sync", self.window)
        self._xdotool("key", "--clearmodifiers", *keys)

    def type_text(self, text):
        """Types text into the window as the keyboard would, given the focus."""
        self._xdotool("windowfocus", "--sync", self.window)
        self._xdotool("type", "--delay", "30", "--", text)

    def state_file(self):
        return os.path.join(self.config_home, "tqr350", "state.toml")

    def window_exists(self):
        result = subprocess.run(["xdotool", "getwindowname", self.window], stdout=subprocess.DEVNULL,
                                stderr=subprocess.DEVNULL, env=self.environment, timeout=WAIT)
        return result.returncode == 0

    def screenshot(self, size=WINDOW_SIZE):
        result = subprocess.run(["import", "-window", self.window, "-depth", "8", "ppm:-"], stdout=subprocess.PIPE,
                                stderr=subprocess.PIPE, env=self.environment, timeout=WAIT)
        check(result.returncode == 0, "import failed: " + result.stderr.decode(errors="replace"))
        picture = Picture.from_ppm(result.stdout)
        check((picture.width, picture.height) == tuple(size),
              "the window is %dx%d" % (picture.width, picture.height))
        return picture

    def wait_for_screen(self, what, predicate, timeout=WAIT, size=WINDOW_SIZE):
        """Takes screenshots of a window of that size until predicate(shot) holds; returns that
        shot."""
        def attempt():
            shot = self.screenshot(size)
            return shot if predicate(shot) else None
        return wait_until(what, attempt, timeout)

    # Screen states, each judged against the panel picture itself.
    def green_button_shown(self, shot):
        return shot.same(self.art.with_green, self.art.green_area)

    def green_button_gone(self, shot):
        return shot.same(self.art.bare, self.art.green_area)

    def blue_button_shown(self, shot):
        return shot.same(self.art.with_blue, self.art.blue_area)

    def blue_button_gone(self, shot):
        return shot.same(self.art.bare, self.art.blue_area)

    def status_shown(self, shot):
        return not shot.same(self.art.bare, STATUS_AREA)

    def readout_lit(self, shot):
        return not shot.same(self.art.bare, READOUT_AREA)

    def display_dark(self, shot):
        return shot.same(self.art.bare, DISPLAY_AREA)

    def toggle_display_off_and_on(self, shown):
        """Switches the display off and on again with the DISPLAY key while a readout is shown;
        the readout must come back as it was. Returns the screen it came back on."""
        self.click(DISPLAY_BUTTON)
        self.wait_for_screen("the display to go dark under the blue button",
                             lambda shot: self.blue_button_shown(shot) and self.display_dark(shot))
        self.click(DISPLAY_BUTTON)
        back = self.wait_for_screen("the display to come back",
                                    lambda shot: self.blue_button_gone(shot) and self.readout_lit(shot))
        check(back.same(shown, DISPLAY_AREA), "the readout came back different")
        return back

    def wait_for_steady_readout(self):
        """A lit readout that two screenshots in a row agree on."""
        previous = [None]

        def steady(shot):
            same = previous[0] is not None and shot.same(previous[0], DISPLAY_AREA)
            previous[0] = shot
            return same and self.readout_lit(shot)
        return self.wait_for_screen("a steady, lit readout", steady)

    def connect_line(self):
        return ("Serial_win::clear() %s port" % self.port_name).encode()

    def closed_line(self):
        return ("Closed %s port" % self.port_name).encode()

    def request_close(self):
        """Sends the close request, as a window manager does, without waiting for its effect."""
        result = subprocess.run([env_path("TQR350_WM_CLOSE"), self.window], stdout=subprocess.PIPE,
                                stderr=subprocess.PIPE, env=self.environment, timeout=WAIT)
        check(result.returncode == 0, "the closer failed: " + result.stderr.decode(errors="replace"))

    def close_window(self):
        """Sends the close request and returns the panel's exit status."""
        self.request_close()
        try:
            status = self.panel.wait(WAIT)
        except subprocess.TimeoutExpired:
            raise TestFailure("the panel did not end after the close request")
        self.stdout.wait_closed()
        self.stderr.wait_closed()
        return status

    def close(self):
        stop_process(self.panel)
        if self.simulator:
            self.simulator.close()
        if self.display:
            self.display.close()
        shutil.rmtree(self.work, ignore_errors=True)


def run_cases(cases, argv):
    """Runs the case named on the command line, with a report on failure."""
    if len(argv) != 2 or argv[1] not in cases:
        print("usage: %s {%s}" % (argv[0], "|".join(sorted(cases))), file=sys.stderr)
        return 2
    try:
        cases[argv[1]]()
    except TestFailure as failure:
        print("FAILED: %s" % failure, file=sys.stderr)
        return 1
    print("passed: " + argv[1])
    return 0
