"""End-to-end runs of the panel's answers to the user: the keys act while a silent instrument
keeps every read waiting its full 2066 ms, presses land on the keys of a resized window, and
the keyboard works the panel.

Usage: responsive_e2e_test.py CASE   (the test registration runs each case as its own test)
"""

import subprocess
import sys
import time

from panel_e2e_test import wait_for_start
from panel_harness import (CONNECT_KEY, DISCONNECT_KEY, DISPLAY_BUTTON, LINK_BUTTON, POWER_SWITCH, WAIT,
                           WINDOW_SIZE, PanelRun, TestFailure, check, closing_is_last, fitted, run_cases, wait_until)

VALUES = "1.111,2.222,3.333,4.444"
# A silent read ends after 2066 ms. An answer that comes well before that was not held back
# until the read under way had ended; this is no speed target (see benchmarks/responsiveness.py).
WELL_BEFORE_THE_READ_ENDS = 1.5


def answered_during_the_read(what, started):
    took = time.monotonic() - started
    check(took < WELL_BEFORE_THE_READ_ENDS,
          "%s came %.2f s after the press: it waited for the read under way" % (what, took))


def connected_picture(run, shot):
    return run.green_button_gone(shot)


def silent_instrument_keys_act_during_reads():
    run = PanelRun(None, simulator_options=["--silent"])
    try:
        wait_for_start(run)

        # CONNECT shows the open port at once; its clearing read waits on.
        pressed = time.monotonic()
        run.click(CONNECT_KEY)
        run.wait_for_screen("the connected picture", lambda shot: connected_picture(run, shot))
        answered_during_the_read("the connected picture", pressed)

        # Right after the clearing read the first silent read begins: DISPLAY acts within it.
        run.stdout.wait_for_count(run.connect_line(), 1)
        pressed = time.monotonic()
        run.click(DISPLAY_BUTTON)
        run.wait_for_screen("the display to go dark", run.blue_button_shown)
        answered_during_the_read("the dark display", pressed)
        run.click(DISPLAY_BUTTON)
        run.wait_for_screen("the display to come back", run.blue_button_gone)
        run.click(DISCONNECT_KEY)
        run.stdout.wait_for_count(run.closed_line(), 1)
        run.wait_for_screen("the green button to come back", run.green_button_shown)

        # DISCONNECT at the start of a silent read closes the port at once.
        run.click(CONNECT_KEY)
        run.stdout.wait_for_count(run.connect_line(), 2)
        pressed = time.monotonic()
        run.click(DISCONNECT_KEY)
        run.stdout.wait_for_count(run.closed_line(), 2)
        answered_during_the_read("the closing line", pressed)

        # So does the window's close: the window goes at once, the port is closed at the end.
        run.click(CONNECT_KEY)
        run.stdout.wait_for_count(run.connect_line(), 3)
        requested = time.monotonic()
        run.request_close()
        wait_until("the window to go", lambda: not run.window_exists(), interval=0.02)
        answered_during_the_read("the window's end", requested)
        close_status = run.panel.wait(WAIT)
        run.stdout.wait_closed()
        check(close_status == 0, "exit status %s" % close_status)
        lines = [line for line in run.stdout.snapshot() if line in (run.connect_line(), run.closed_line())]
        check(lines == [run.connect_line(), run.closed_line()] * 3, "console lines: %r" % lines)
        check(closing_is_last(run.stdout, run.closed_line()),
              "the closing line and its statistics are not the last lines")
    finally:
        run.close()


def presses_land_on_a_resized_window():
    screen = (2560, 1600)
    run = PanelRun(VALUES, screen=screen)
    try:
        wait_for_start(run)
        sizes = [(WINDOW_SIZE[0] // 2, WINDOW_SIZE[1] // 2), (WINDOW_SIZE[0] * 2, WINDOW_SIZE[1] * 2), screen]
        for count, size in enumerate(sizes, start=1):
            run.resize(*size)
            run.click(fitted(CONNECT_KEY, size))
            run.stdout.wait_for_count(run.connect_line(), count)
            run.click(fitted(DISPLAY_BUTTON, size))
            run.click(fitted(LINK_BUTTON, size))  # disconnects
            run.stdout.wait_for_count(run.closed_line(), count)
            # The dark display is judged on the window at its first size.
            run.resize(*WINDOW_SIZE)
            run.wait_for_screen("the display to go dark", run.blue_button_shown)
            run.resize(*size)
            run.click(fitted(DISPLAY_BUTTON, size))
            run.resize(*WINDOW_SIZE)
            run.wait_for_screen("the display to come back", run.blue_button_gone)

        # POWER, on the window at the size of the screen.
        run.resize(*screen)
        run.click(fitted(CONNECT_KEY, screen))
        run.stdout.wait_for_count(run.connect_line(), len(sizes) + 1)
        run.click(fitted(POWER_SWITCH, screen))
        try:
            status = run.panel.wait(WAIT)
        except subprocess.TimeoutExpired:
            raise TestFailure("the panel did not end after POWER")
        run.stdout.wait_closed()
        check(status == 0, "exit status %s after POWER" % status)
        check(closing_is_last(run.stdout, run.closed_line()),
              "the closing line and its statistics are not the last lines")
    finally:
        run.close()


def keyboard_works_the_panel():
    run = PanelRun(VALUES)
    try:
        wait_for_start(run)
        run.press_keys("Return")  # CONNECT
        run.stdout.wait_for_count(run.connect_line(), 1)
        run.wait_for_screen("the readout", lambda shot: connected_picture(run, shot) and run.readout_lit(shot))
        run.press_keys("d")  # DISPLAY
        run.wait_for_screen("the display to go dark", run.blue_button_shown)
        run.press_keys("d")
        run.wait_for_screen("the display to come back", run.blue_button_gone)
        run.press_keys("Escape")  # DISCONNECT
        run.stdout.wait_for_count(run.closed_line(), 1)
        run.wait_for_screen("the green button to come back", run.green_button_shown)
        run.press_keys("space")  # LINK: connects
        run.stdout.wait_for_count(run.connect_line(), 2)
        run.press_keys("space")  # and disconnects
        run.stdout.wait_for_count(run.closed_line(), 2)
        run.press_keys("KP_Enter")  # the keypad's Enter is CONNECT too
        run.stdout.wait_for_count(run.connect_line(), 3)

        run.press_keys("ctrl+q")  # the window's close
        try:
            status = run.panel.wait(WAIT)
        except subprocess.TimeoutExpired:
            raise TestFailure("the panel did not end after Control+Q")
        run.stdout.wait_closed()
        check(status == 0, "exit status %s after Control+Q" % status)
        check(run.stdout.count(run.closed_line()) == 3, "stdout:\n%s" % run.stdout.dump())
        check(closing_is_last(run.stdout, run.closed_line()),
              "the closing line and its statistics are not the last lines")
    finally:
        run.close()


CASES = {
    "silent_instrument_keys_act_during_reads": silent_instrument_keys_act_during_reads,
    "presses_land_on_a_resized_window": presses_land_on_a_resized_window,
    "keyboard_works_the_panel": keyboard_works_the_panel,
}

if __name__ == "__main__":
    sys.exit(run_cases(CASES, sys.argv))
