"""End-to-end runs of what the panel keeps and what it offers beyond the port: the kept state
from one start to the next, a damaged state file, the setup view worked from the keyboard and
from the mouse with its effects, and W's recordings.

Usage: setup_e2e_test.py CASE   (the test registration runs each case as its own test)
"""

import os
import stat
import sys
import tempfile
import shutil

from glass_modes_e2e_test import C1_MARK_AREA, reddish_pixels
from panel_e2e_test import close_and_expect, connect_with, wait_for_start
from panel_harness import (CONNECT_KEY, DISPLAY_AREA, RECORDING_HEADER, PanelRun, check, wait_for_lines, run_cases,
                           wait_until)

VALUES = "0.53,2.10,-1.15,10.00"
SETUP_KEY = (225, 489)
PAD_RIGHT = (435, 469)
PAD_DOWN = (410, 497)


def read_text(path):
    try:
        with open(path, encoding="utf-8") as stream:
            return stream.read()
    except FileNotFoundError:
        return ""


def wait_for_state(run, *lines):
    """Waits until the kept state holds each of lines (a file written whole, then renamed)."""
    def attempt():
        text = read_text(run.state_file())
        return text if all(line + "\n" in text for line in lines) else None
    return wait_until("the kept state to hold %r" % (lines,), attempt)


MESSAGE_AREA = (186, 348, 680, 366)  # the setup view's line for a refusal or what was taken


def message_pixels(shot, looks):
    """How many pixels of the setup view's message line look so (a test of (r, g, b))."""
    left, top, right, bottom = MESSAGE_AREA
    return sum(1 for y in range(top, bottom) for x in range(left, right) if looks(shot.pixel(x, y)))


def red(rgb):
    return rgb[0] > 180 and rgb[1] < 150 and rgb[2] < 130


def green(rgb):
    return rgb[1] > 160 and rgb[0] < 170 and rgb[2] < 170


def recordings(folder):
    return sorted(os.listdir(folder)) if os.path.isdir(folder) else []


def kept_between_starts():
    """Connected on the trend with its 1 min window, in lanes with C2 hidden, at the end of one
    run: the next run connects at once and comes back on the trend, that window and that look (a
    Left then goes to the readout, a Down to the 10 min window, L and 2 undo the look)."""
    config = tempfile.mkdtemp(prefix="tqr350-e2e-config-")
    try:
        run = PanelRun(VALUES, config_home=config)
        try:
            wait_for_start(run)
            connect_with(run, CONNECT_KEY)
            run.press_keys("Right", "Down", "l", "2")
            wait_for_state(run, 'port = "%s"' % run.port_name, "connected = true", "view = 1", "trend_window = 1",
                           "trend_lanes = true", 'trend_hidden = ["C2"]')
            close_and_expect(run, 1)
            mode = stat.S_IMODE(os.stat(run.state_file()).st_mode)
            check(mode == 0o600, "the kept state has mode %o" % mode)
            wait_for_state(run, "connected = true")
        finally:
            run.close()
        again = PanelRun(VALUES, config_home=config)
        try:
            again.stdout.wait_for(again.connect_line())  # no key pressed
            again.wait_for_steady_readout()
            # L and 2 again undo what was kept: the lanes and C2 hidden came back with the start.
            again.press_keys("Down", "l", "2", "Left")
            wait_for_state(again, "view = 0", "trend_window = 2", "trend_lanes = false", "trend_hidden = []")
            close_and_expect(again, 1)
        finally:
            again.close()
    finally:
        shutil.rmtree(config, ignore_errors=True)


def damaged_state_is_set_aside():
    config = tempfile.mkdtemp(prefix="tqr350-e2e-config-")
    try:
        folder = os.path.join(config, "tqr350")
        os.makedirs(folder)
        damaged = b"view = \"not a number\nport = [\x00\n"
        with open(os.path.join(folder, "state.toml"), "wb") as stream:
            stream.write(damaged)
        run = PanelRun(VALUES, config_home=config)
        try:
            wait_for_start(run)
            state = run.state_file()
            run.stdout.wait_for(("Kept state %s is damaged (line 1: the value of view is not of its kind): set aside"
                                 " as %s.damaged; the panel starts as new" % (state, state)).encode())
            with open(run.state_file() + ".damaged", "rb") as stream:
                check(stream.read() == damaged, "the damaged file was not set aside as it was")
            connect_with(run, CONNECT_KEY)
            wait_for_state(run, 'port = "%s"' % run.port_name, "view = 0")
            close_and_expect(run, 1)
        finally:
            run.close()
    finally:
        shutil.rmtree(config, ignore_errors=True)


def setup_view_limits_from_the_keyboard():
    """S opens the view over the glass; a band typed for C1 applies at once (0.53 V is above
    0.50: HI beside C1) and is kept; a band the wrong way round is refused and changes nothing;
    Escape leaves."""
    run = PanelRun(VALUES)
    try:
        wait_for_start(run)
        readout = connect_with(run, CONNECT_KEY)
        check(reddish_pixels(readout, C1_MARK_AREA) == 0, "C1 marked before it has a band")
        run.press_keys("s")
        run.wait_for_screen("the setup view over the glass",
                            lambda shot: shot.differing_pixels(readout, DISPLAY_AREA) > 2000)
        run.press_keys("Down", "Down", "Return")
        run.type_text("-1:0.5")
        run.press_keys("Return")
        run.stdout.wait_for(b"C1 above 0.50 V: 0.53 V")
        wait_for_state(run, 'limits = ["C1=-1:0.5"]')
        run.wait_for_screen("what was taken, in green", lambda shot: message_pixels(shot, green) > 30)
        run.press_keys("Down", "Return")
        run.type_text("5:1")
        run.press_keys("Return")
        shot = run.wait_for_screen("the refusal's reason, in red", lambda shot: message_pixels(shot, red) > 30)
        check(message_pixels(shot, green) == 0, "the refusal shows beside what was taken")
        run.press_keys("Escape", "Escape")
        run.wait_for_screen("the readout back with C1 marked HI",
                            lambda shot: run.readout_lit(shot) and shot.differing_pixels(readout, DISPLAY_AREA) < 2000
                            and reddish_pixels(shot, C1_MARK_AREA) > 20)
        check('limits = ["C1=-1:0.5"]\n' in read_text(run.state_file()), "a refused band was kept")
        check(run.stdout.count(b"C2 above") == 0 and run.stdout.count(b"C2 below") == 0, "a refused band applied")
        close_and_expect(run, 1)
    finally:
        run.close()


def setup_view_recording_from_the_mouse():
    """The SETUP key opens the view; NEXT on its first item, the recording, starts one in the
    recordings folder, and the key closes the view again."""
    run = PanelRun(VALUES)
    folder = os.path.join(run.environment["XDG_DOCUMENTS_DIR"], "TQR350")
    try:
        wait_for_start(run)
        readout = connect_with(run, CONNECT_KEY)
        run.click(SETUP_KEY)
        run.wait_for_screen("the setup view over the glass",
                            lambda shot: shot.differing_pixels(readout, DISPLAY_AREA) > 2000)
        run.click(PAD_RIGHT)
        names = wait_until("a recording in %s" % folder, lambda: recordings(folder))
        check(len(names) == 1 and names[0].startswith(run.port_name + "_") and names[0].endswith(".csv"),
              "recordings: %r" % names)
        wait_for_lines("rows in the recording", os.path.join(folder, names[0]), 2)
        wait_for_state(run, "recording = true")
        run.click(SETUP_KEY)
        close_and_expect(run, 1)
    finally:
        run.close()


def record_key_makes_a_new_file_each_time():
    """W starts a recording, W ends it, W starts another: two files, the first one kept whole."""
    folder = tempfile.mkdtemp(prefix="tqr350-e2e-recordings-")
    run = PanelRun(VALUES, ["--recordings", folder])
    try:
        wait_for_start(run)
        connect_with(run, CONNECT_KEY)
        run.press_keys("w")
        first = wait_until("the first recording", lambda: recordings(folder))
        first_path = os.path.join(folder, first[0])
        wait_for_lines("rows in the first recording", first_path, 2)
        run.press_keys("w")
        run.stdout.wait_for(("Recording to %s ended" % first_path).encode())
        with open(first_path, "rb") as stream:
            kept = stream.read()
        run.press_keys("w")
        both = wait_until("the second recording", lambda: recordings(folder) if len(recordings(folder)) == 2 else None)
        second_path = os.path.join(folder, [name for name in both if name != first[0]][0])
        wait_for_lines("rows in the second recording", second_path, 2)
        with open(first_path, "rb") as stream:
            check(stream.read() == kept, "the first recording changed after it ended")
        check(kept.startswith(RECORDING_HEADER), "the first recording has no header")
        check(run.stdout.count(("Recording to %s" % second_path).encode()) == 1, "no console line for the second")
        close_and_expect(run, 1)
    finally:
        run.close()
        shutil.rmtree(folder, ignore_errors=True)


def setup_view_starts_publishing():
    """A broker URL typed in the setup view connects the publisher at once and is kept; a wrong
    one typed after it is refused and the publisher goes on."""
    from mqtt_broker import Broker
    from panel_harness import env_path
    import subprocess
    broker = Broker().start()
    run = None
    try:
        run = PanelRun(VALUES)
        wait_for_start(run)
        connect_with(run, CONNECT_KEY)
        url = broker.url("lab/tqr350")
        run.press_keys("s", *["Down"] * 8, "Return")
        run.type_text(url)
        run.press_keys("Return")
        broker.wait_for_retained("lab/tqr350/status", b"online")
        wait_for_state(run, 'publish = "%s"' % url)
        run.press_keys("Return", *["BackSpace"] * len(url))
        run.type_text("ftp://nowhere")
        run.press_keys("Return", "Escape", "Escape")

        def a_reading():
            result = subprocess.run([env_path("TQR350_MOSQUITTO_SUB"), "-h", "127.0.0.1", "-p", str(broker.port),
                                     "-t", "lab/tqr350/readings", "-C", "1", "-W", "3"],
                                    stdout=subprocess.PIPE, stderr=subprocess.DEVNULL, timeout=30)
            return result.stdout if result.returncode == 0 and result.stdout else None
        wait_until("a reading published after the refusal", a_reading)
        check('publish = "%s"\n' % url in read_text(run.state_file()), "the refused URL changed what is kept")
        close_and_expect(run, 1)
    finally:
        if run:
            run.close()
        broker.close()


CASES = {case.__name__: case for case in (kept_between_starts, damaged_state_is_set_aside,
                                         setup_view_limits_from_the_keyboard, setup_view_recording_from_the_mouse,
                                         record_key_makes_a_new_file_each_time, setup_view_starts_publishing)}

if __name__ == "__main__":
    sys.exit(run_cases(CASES, sys.argv))
