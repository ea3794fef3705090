#!/usr/bin/env python3
"""The Windows release zip end to end under Wine.

The zip is unpacked into a temporary folder and tqr350.exe is started from there under Wine on
a private Xvfb display. Its one port is COM5: a pseudo-terminal of tests/windows/instrument_driver.py
(which runs this script and tells it where to reach it), listed by Wine's device set-up service
through the registry values that scripts/test-windows.sh adds. The keys are clicked with
xdotool and the window is judged by screenshots against the zip's own pictures, as the native
end-to-end tests judge the Linux build (tests/e2e/panel_harness.py does the work).

The port list's re-read is tested too: COM5's registry values are removed and added again
while the panel runs (tqr350.exe --port COM5 waits for it and connects once it is listed). And
the windowless logger publishes to a loopback broker (logger_wine_test.py) and serves /metrics
and writes line protocol (http_outlets_wine_test.py), and a small
recording is played back (--replay) and recorded again.

Usage: panel_wine_test.py ZIP WINE      (inside instrument_driver.py, in a prepared prefix)
The display is judged against the native build: the Linux demo panel, with the simulator
behind a port it lists as Wine lists COM5, draws the same screens first.

Environment: TQR350_WM_CLOSE (tests/tools/close_window.py), WINEPREFIX and Wine's settings; for
the native pictures TQR350_DEMO, TQR350_SIMULATOR, TQR350_PREPARE_TREE and TQR350_ASSET_DIR as
tests/e2e/panel_harness.py takes them.
"""

import datetime
import os
import re
import select
import shutil
import socket
import subprocess
import sys
import tempfile
import threading
import time
import zipfile

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "e2e"))
from panel_harness import (CONNECT_KEY, DISPLAY_AREA, LINK_BUTTON,  # noqa: E402
                           READOUT_AREA, STATUS_AREA, WAIT, WINDOW_SIZE, WINDOW_TITLE, PanelArt,
                           PanelRun, PrivateDisplay, TestFailure, check, wait_for_lines, wait_until)
from exe_start_checks import exe_carries_the_application_icon, start_up_failure_shows_a_message_box  # noqa: E402
from logger_wine_test import logger_publishes_to_a_loopback_broker, logger_reads_its_settings_from_appdata  # noqa: E402
from http_outlets_wine_test import (logger_serves_metrics_and_writes_line_protocol,  # noqa: E402
                                    metrics_port_taken_and_https_certificate_refused)

PORT = "COM5"
FIRST_VALUES = ["1.111", "2.222", "3.333", "4.444"]
SECOND_VALUES = ["7.654", "8.765", "-9.876", "56.789"]
FEED_INTERVAL = 0.1


class Instrument:
    """One session of the instrument driver: a fresh pseudo-terminal as COM5, and a thread that
    sends the four channel lines ten times a second while it has values to send."""

    def __init__(self):
        host, port = os.environ["TQR350_TEST_INSTRUMENT"].rsplit(":", 1)
        self.connection = socket.create_connection((host, int(port)), timeout=WAIT)
        self.reader = self.connection.makefile("r", encoding="ascii", newline="\n")
        ready = self.reader.readline()
        check(ready.startswith("READY "), "the instrument driver answered %r" % ready)
        self.values = None
        self.failure = None
        self.lock = threading.Lock()
        self.stopping = threading.Event()
        self.thread = threading.Thread(target=self._feed, daemon=True)
        self.thread.start()

    def send(self, values):
        """Starts sending values (a list of four number texts); None stops the sending."""
        with self.lock:
            self.values = values

    def _feed(self):
        try:
            while not self.stopping.wait(FEED_INTERVAL):
                with self.lock:
                    values = self.values
                if values is None:
                    continue
                burst = "".join("%s %s\r\n" % (channel, value) for channel, value in zip("ABCD", values))
                self.connection.sendall(("SEND 0 %s\n" % burst.encode().hex()).encode())
                answer = self.reader.readline()
                if answer != "OK\n":
                    raise OSError("the instrument driver answered %r" % answer)
        except OSError as failure:
            self.failure = failure

    def close(self):
        self.stopping.set()
        self.thread.join(WAIT)
        self.connection.close()


class NativeRun(PanelRun):
    """The Linux build's demo panel, with the simulator behind a port that it lists exactly as
    Wine lists COM5: its pictures are what the Windows build must show."""

    port_name = PORT

    def port_tree_ready(self, port_root):
        for folder, _, files in os.walk(os.path.join(port_root, "sys")):
            if "product" in files:
                with open(os.path.join(folder, "product"), "w", encoding="ascii") as product:
                    product.write("Communications Port\n")


class Reference:
    """The native panel's display, drawn once for each screen the Windows run must match."""

    def __init__(self):
        run = NativeRun(",".join(FIRST_VALUES))
        try:
            self.port_list = run.wait_for_screen(
                "the native panel's port list",
                lambda shot: run.status_shown(shot) and run.green_button_shown(shot))
            run.click(CONNECT_KEY)
            run.stdout.wait_for(run.connect_line())
            self.first_values = run.wait_for_steady_readout()
            run.simulator.command("values " + ",".join(SECOND_VALUES))
            run.wait_for_screen("the native readout to follow the second values",
                                lambda shot: not shot.same(self.first_values, READOUT_AREA))
            self.second_values = run.wait_for_steady_readout()
            check(run.close_window() == 0, "the native panel failed: %s" % run.stderr.dump())
        finally:
            run.close()


class WinePanelRun(PanelRun):
    """tqr350.exe from the unpacked zip under Wine, with the harness's display and checks."""

    def __init__(self, folder, wine, arguments=()):
        self.folder, self.wine, self.arguments = folder, wine, list(arguments)
        super().__init__(None)

    def _start(self, values, *_simulator_and_panel_options):
        # The instrument driver plays COM5 here, not the simulator; the exe takes no arguments.
        self.art = PanelArt(self.folder)
        self.display = PrivateDisplay()
        self.environment = dict(os.environ, DISPLAY=self.display.name)
        self._start_panel([self.wine, "tqr350.exe"] + self.arguments, self.folder)

    def _find_window(self):
        """Wine maps its window a moment after making it and places it while mapping: the
        window is moved once it is visible, until it stays at the top-left corner."""
        def visible():
            check(self.panel.poll() is None, "the panel ended at start with status %s; stderr:\n%s"
                  % (self.panel.returncode, self.stderr.dump()))
            result = subprocess.run(["xdotool", "search", "--onlyvisible", "--name", "^%s$" % re.escape(WINDOW_TITLE)],
                                    stdout=subprocess.PIPE, stderr=subprocess.DEVNULL,
                                    env=self.environment, timeout=WAIT)
            ids = result.stdout.split()
            return ids[0].decode() if ids else None
        window = wait_until("the panel's window", visible)

        def at_corner():
            self._xdotool("windowmove", window, "0", "0")
            return "Position: 0,0 " in self._xdotool("getwindowgeometry", window)
        wait_until("the window to stay at the top-left corner", at_corner, interval=0.5)
        return window

    # The Windows C runtime ends the lines of a text stream with a carriage return and line feed.
    def connect_line(self):
        return ("Serial_win::clear() %s port\r" % PORT).encode()

    def closed_line(self):
        return ("Closed %s port\r" % PORT).encode()


def outside_the_glass(shot, art):
    """True when everything but the display glass and the two buttons is the panel picture."""
    width, height = WINDOW_SIZE
    holes = sorted([DISPLAY_AREA, art.green_area, art.blue_area])
    for y in range(height):
        x = 0
        for left, top, right, bottom in holes:
            if top <= y < bottom:
                if left > x and not shot.same(art.bare, (x, y, left, y + 1)):
                    return False
                x = max(x, right)
        if x < width and not shot.same(art.bare, (x, y, width, y + 1)):
            return False
    return True


# DLLs that every Windows has; tqr350.exe may import nothing else.
SYSTEM_DLLS = {"advapi32.dll", "cfgmgr32.dll", "comctl32.dll", "crypt32.dll", "gdi32.dll", "imm32.dll", "kernel32.dll",
               "msvcrt.dll", "ntdll.dll", "ole32.dll", "opengl32.dll", "setupapi.dll", "shell32.dll",
               "user32.dll", "winmm.dll", "ws2_32.dll"}
WINDOWS_GUI_SUBSYSTEM = 2


def pe_subsystem(path):
    with open(path, "rb") as exe:
        data = exe.read(4096)
    header = int.from_bytes(data[0x3C:0x40], "little")
    check(data[:2] == b"MZ" and data[header:header + 4] == b"PE\0\0", "%s is no PE file" % path)
    optional_header = header + 24
    return int.from_bytes(data[optional_header + 68:optional_header + 70], "little")


def exe_is_windowed_and_self_contained(folder):
    """A windowed program (no console window when double-clicked) that needs no DLL of its own."""
    exe = os.path.join(folder, "tqr350.exe")
    check(pe_subsystem(exe) == WINDOWS_GUI_SUBSYSTEM, "tqr350.exe is not a windowed program")
    dump = subprocess.run([shutil.which("x86_64-w64-mingw32-objdump") or "objdump", "-p", exe],
                          stdout=subprocess.PIPE, stderr=subprocess.PIPE, timeout=WAIT, check=True).stdout
    imports = set(re.findall(r"DLL Name: (\S+)", dump.decode(errors="replace")))
    check(imports, "no imported DLL found in tqr350.exe")
    foreign = sorted(name for name in imports if name.lower() not in SYSTEM_DLLS)
    check(not foreign, "tqr350.exe needs DLLs that Windows does not ship: %s" % foreign)


def in_terminal(command, folder, expected_status=0):
    """Runs command with a pseudo-terminal as its console; returns what the terminal showed,
    without Wine's cursor and erase sequences and without white space."""
    master, slave = os.openpty()
    process = subprocess.Popen(command, cwd=folder, stdin=slave, stdout=slave, stderr=slave,
                               start_new_session=True)
    os.close(slave)
    shown = b""
    deadline = time.monotonic() + WAIT
    try:
        while time.monotonic() < deadline:
            if not select.select([master], [], [], 1.0)[0]:
                if process.poll() is not None:
                    break
                continue
            try:
                chunk = os.read(master, 4096)
            except OSError:  # the terminal's last user has gone
                break
            if not chunk:
                break
            shown += chunk
        status = process.wait(WAIT)
    finally:
        if process.poll() is None:
            process.kill()
            process.wait()
        os.close(master)
    check(status == expected_status, "%s ended with status %s" % (command, status))
    return re.sub(rb"\x1b\[[0-9;?]*[A-Za-z]|\s", b"", shown)


def console_lines_in_a_terminal_and_redirected(folder, wine, version):
    """Started from a console (cmd), the lines reach it; redirected there, they go to the file
    and the console shows none of them. A refused start says why on the console."""
    expected = ("tqr350 %s" % version).encode()
    shown = in_terminal([wine, "cmd", "/c", "tqr350.exe --version"], folder)
    check(expected.replace(b" ", b"") in shown, "the console showed %r" % shown)

    shown = in_terminal([wine, "cmd", "/c", "tqr350.exe --version > version.txt 2>&1"], folder)
    with open(os.path.join(folder, "version.txt"), "rb") as redirected:
        check(redirected.read() == expected + b"\r\n", "the redirected lines went astray")
    check(b"tqr350" not in shown, "redirected lines reached the console too: %r" % shown)

    # A refused start with a console says why there, and shows no message box to wait for.
    shown = in_terminal([wine, "cmd", "/c", "tqr350.exe --bogus"], folder, expected_status=2)
    # The error and one line that names --help, not the whole usage text after it.
    check(b"Error:unknownargument'--bogus'Try'tqr350--help'formoreinformation." in shown and b"Usage" not in shown,
          "the console showed %r" % shown)


def unpack(zip_path, into):
    with zipfile.ZipFile(zip_path) as archive:
        names = archive.namelist()
        archive.extractall(into)
    folders = {name.split("/")[0] for name in names}
    check(len(folders) == 1, "the zip holds more than one top folder: %s" % sorted(folders))
    folder = os.path.join(into, folders.pop())
    for entry in ["tqr350.exe", "README.txt", "medias/base_white.png", "medias/butt_blue_off.png",
                  "medias/butt_green_off.png", "fonts/DejaVuSansMono.ttf", "fonts/7segment.ttf",
                  "fonts/LICENSE-DejaVu.txt", "fonts/LICENSE-7segment.txt", "licenses/openssl/LICENSE.txt",
                  "licenses/mosquitto/epl-v20", "licenses/mosquitto/edl-v10", "licenses/cpp-httplib/LICENSE"]:
        check(os.path.isfile(os.path.join(folder, entry)), "the zip has no %s" % entry)
    return folder


def whole_run(folder, wine, reference):
    """Start, the port list, connect, readout, display key, link button, close: one Wine run."""
    instrument = Instrument()
    run = WinePanelRun(folder, wine)
    try:
        start = run.wait_for_screen(
            "the status line and the green button",
            lambda shot: run.status_shown(shot) and run.green_button_shown(shot) and run.blue_button_gone(shot))
        check(outside_the_glass(start, run.art), "the panel around the glass differs from its picture")
        check(start.same(reference.port_list, DISPLAY_AREA),
              "the port list differs from the native panel's \"COM5 : Communications Port (COM5)\"")

        # CONNECT uses the port that the status line names; the link's line says which it was.
        instrument.send(FIRST_VALUES)
        run.click(CONNECT_KEY)
        run.stdout.wait_for(run.connect_line())
        first = run.wait_for_steady_readout()
        check(run.green_button_gone(first), "the green button picture stays after connecting")
        check(outside_the_glass(first, run.art), "the panel around the glass changed when connecting")
        run.wait_for_screen("the readout to show the driver's first values as the native panel does",
                            lambda shot: shot.same(reference.first_values, DISPLAY_AREA))

        instrument.send(SECOND_VALUES)
        second = run.wait_for_screen("the readout to show the driver's second values",
                                     lambda shot: shot.same(reference.second_values, DISPLAY_AREA))

        back = run.toggle_display_off_and_on(second)

        # The driver stops first: a closed port would leave its terminal's buffer to fill.
        instrument.send(None)
        run.click(LINK_BUTTON)
        run.stdout.wait_for(run.closed_line())
        run.wait_for_screen("the port list and the green button to come back",
                            lambda shot: run.green_button_shown(shot) and shot.same(start, STATUS_AREA))

        status = run.close_window()
        check(status == 0, "exit status %s after the close request; stderr:\n%s" % (status, run.stderr.dump()))
        check(run.stdout.count(run.closed_line()) == 1,
              "expected one closing line; stdout:\n%s" % run.stdout.dump())
        check(instrument.failure is None, "the instrument driver failed: %s" % instrument.failure)
    finally:
        run.close()
        instrument.close()


# Wine's device set-up service lists COM5 while these registry values are there; the script
# that runs this test adds them before it.
COM5_KEY = r"HKLM\System\CurrentControlSet\Enum\ACPI\PNP0501\5"
COM5_VALUES = [("ClassGUID", "{4D36E978-E325-11CE-BFC1-08002BE10318}"), ("Class", "Ports"),
               ("FriendlyName", "Communications Port (COM5)")]


def registry(wine, *arguments):
    result = subprocess.run([wine, "reg"] + list(arguments), stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL,
                            timeout=WAIT)
    return result.returncode == 0


def list_com5(wine):
    for name, value in COM5_VALUES:
        check(registry(wine, "add", COM5_KEY, "/v", name, "/t", "REG_SZ", "/d", value, "/f"),
              "reg add %s failed" % name)


def unlist_com5(wine):
    registry(wine, "delete", COM5_KEY, "/f")


def port_plugged_in_and_out_while_running(folder, wine, reference):
    """tqr350.exe --port COM5 with COM5 unlisted waits for it; the port's registry values added
    while it runs list it at the next re-read, and the panel connects without a click; removed
    again, they take it out of the list."""
    instrument = Instrument()
    unlist_com5(wine)
    run = None
    try:
        run = WinePanelRun(folder, wine, ["--port", PORT])
        run.stdout.wait_for(b"No serial port in Vector.\r")
        run.stdout.wait_for(b"Waiting for COM5\r")
        run.wait_for_screen("the stand-in entry with the waiting line",
                            lambda shot: run.status_shown(shot) and run.green_button_shown(shot))

        instrument.send(FIRST_VALUES)
        list_com5(wine)
        run.stdout.wait_for(b"Port added: Communications Port (COM5)\r")
        run.stdout.wait_for(run.connect_line())
        run.wait_for_screen("the driver's values as the native panel shows them, without a click",
                            lambda shot: shot.same(reference.first_values, DISPLAY_AREA))

        instrument.send(None)
        run.click(LINK_BUTTON)
        run.stdout.wait_for(run.closed_line())
        unlist_com5(wine)
        run.stdout.wait_for(b"Port removed: COM5\r")
        run.stdout.wait_for_count(b"No serial port in Vector.\r", 2)
        run.wait_for_screen("the stand-in entry and the green button",
                            lambda shot: run.status_shown(shot) and run.green_button_shown(shot))
        status = run.close_window()
        check(status == 0, "exit status %s after the close request; stderr:\n%s" % (status, run.stderr.dump()))
        check(run.stdout.count(run.connect_line()) == 1, "connected more than once:\n" + run.stdout.dump())
        check(instrument.failure is None, "the instrument driver failed: %s" % instrument.failure)
    finally:
        if run:
            run.close()
        instrument.close()
        list_com5(wine)  # as the script listed it


# A small recording: three rows, a malformed one among them, values whose float form is inexact.
REPLAY_ROWS = [b"2026-12-15T10:04:05.123+01:00,0.53,2.10,1.15,-1.15",
               b"2026-12-15T10:04:05.223+01:00,0.54,2.11,1.16,-1.16",
               b"2026-12-15T10:04:05.323+01:00,0.55,2.12,1.17,-1.17"]


def instants_and_values(data):
    """The rows of a recording as (instant, values): the zone Wine records in may be another."""
    lines = data.replace(b"\r\n", b"\n").split(b"\n")
    check(lines[0] == b"time,C1,C2,C3,C4" and lines[-1] == b"", "not a recording: %r" % data[:200])
    rows = []
    for line in lines[1:-1]:
        fields = line.decode().split(",")
        rows.append((datetime.datetime.fromisoformat(fields[0]), fields[1:]))
    return rows


def replay_plays_a_recording(folder, wine):
    """tqr350.exe --replay plays a small file to its end line, skipping the malformed row with
    its line number, and --record gives the same readings back."""
    played, again = os.path.join(folder, "small.csv"), os.path.join(folder, "again.csv")
    malformed = b"2026-12-15,0.53\n"
    with open(played, "wb") as out:
        out.write(b"time,C1,C2,C3,C4\n" + REPLAY_ROWS[0] + b"\n" + malformed + b"\n".join(REPLAY_ROWS[1:]) + b"\n")
    run = WinePanelRun(folder, wine, ["--replay", "small.csv", "--speed", "10", "--record", "again.csv"])
    try:
        run.wait_for_screen("the stopped replay's text and the green button",
                            lambda shot: run.status_shown(shot) and run.green_button_shown(shot))
        run.press_keys("Return")
        run.stdout.wait_for(b"Replay of small.csv ended: 3 readings, 1 row skipped\r")
        check(any(b"small.csv, line 3: " in line for line in run.stdout.snapshot()),
              "the malformed row was not reported with its line:\n%s" % run.stdout.dump())
        status = run.close_window()
        check(status == 0, "exit status %s after the close request; stderr:\n%s" % (status, run.stderr.dump()))
    finally:
        run.close()
    # The header and a row a reading played, each line ended.
    recorded = wait_for_lines("the replay recorded again", again, 1 + len(REPLAY_ROWS), start=b"")
    with open(played, "rb") as source:
        check(instants_and_values(b"".join(line + b"\n" for line in recorded))
              == instants_and_values(source.read().replace(malformed, b"")),
              "the replay recorded again has other readings")


def with_instrument(case, folder, wine):
    """Runs case(folder, wine, instrument, PORT) with a session of the instrument driver."""
    instrument = Instrument()
    try:
        case(folder, wine, instrument, PORT)
    finally:
        instrument.close()


class Once:
    """The native reference screens, drawn at the first case that needs them."""

    def __init__(self):
        self.reference = None

    def __call__(self):
        if self.reference is None:
            self.reference = Reference()
        return self.reference


def main():
    if len(sys.argv) != 3:
        print(__doc__.strip(), file=sys.stderr)
        return 2
    zip_path, wine = sys.argv[1], sys.argv[2]
    version = re.fullmatch(r"tqr350-(.+)-windows-x64\.zip", os.path.basename(zip_path))
    if not version:
        print("FAILED: the zip's name %s names no version" % zip_path, file=sys.stderr)
        return 1
    with tempfile.TemporaryDirectory(prefix="tqr350-wine-") as work:
        try:
            folder = unpack(zip_path, work)
        except (TestFailure, OSError, zipfile.BadZipFile) as failure:
            print("FAILED: unpacking %s: %s" % (zip_path, failure), file=sys.stderr)
            return 1
        reference = Once()
        cases = [
            ("exe_is_windowed_and_self_contained", lambda: exe_is_windowed_and_self_contained(folder)),
            ("console_lines_in_a_terminal_and_redirected",
             lambda: console_lines_in_a_terminal_and_redirected(folder, wine, version.group(1))),
            ("exe_carries_the_application_icon",
             lambda: exe_carries_the_application_icon(folder, os.path.join(os.environ["TQR350_ASSET_DIR"],
                                                                           "packaging", "icons"))),
            ("start_up_failure_shows_a_message_box", lambda: start_up_failure_shows_a_message_box(folder, wine)),
            ("zip_panel_under_wine", lambda: whole_run(folder, wine, reference())),
            ("port_plugged_in_and_out_while_running",
             lambda: port_plugged_in_and_out_while_running(folder, wine, reference())),
            ("logger_publishes_to_a_loopback_broker",
             lambda: with_instrument(logger_publishes_to_a_loopback_broker, folder, wine)),
            ("logger_reads_its_settings_from_appdata",
             lambda: with_instrument(logger_reads_its_settings_from_appdata, folder, wine)),
            ("logger_serves_metrics_and_writes_line_protocol",
             lambda: with_instrument(logger_serves_metrics_and_writes_line_protocol, folder, wine)),
            ("metrics_port_taken_and_https_certificate_refused",
             lambda: with_instrument(metrics_port_taken_and_https_certificate_refused, folder, wine)),
            ("replay_plays_a_recording", lambda: replay_plays_a_recording(folder, wine)),
        ]
        failed = 0
        for name, case in cases:
            started = time.monotonic()
            try:
                case()
                print("passed: %s (%.0f s)" % (name, time.monotonic() - started))
            except (TestFailure, OSError, subprocess.SubprocessError) as failure:
                print("FAILED: %s: %s" % (name, failure), file=sys.stderr)
                failed += 1
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main())
