"""End-to-end runs of the real front panel: the simulator behind its only port, clicks on the
keys, screenshots judged against the panel's own pictures, and the console of the program.

Usage: panel_e2e_test.py CASE   (the test registration runs each case as its own test)
"""

import os
import subprocess
import sys

from panel_harness import (CONNECT_KEY, DISCONNECT_KEY, DISPLAY_AREA, DISPLAY_BUTTON, LINK_BUTTON,
                           READOUT_AREA, STATUS_AREA, PanelRun, check, env_path, run_cases)

FIRST_VALUES = "1.111,2.222,3.333,4.444"
SECOND_VALUES = "7.654,8.765,-9.876,56.789"
DECODER_ERROR = b"Error: std::stof(line.substr(2)) with line <<%s>>"
READ_ERROR = b"Error: Failed to read from COM port"


def wait_for_start(run):
    return run.wait_for_screen(
        "the status line and the green button",
        lambda shot: run.status_shown(shot) and run.green_button_shown(shot) and run.blue_button_gone(shot))


def connect_with(run, key):
    run.click(key)
    run.stdout.wait_for(run.connect_line())
    shot = run.wait_for_steady_readout()
    check(run.green_button_gone(shot), "the green button picture stays after connecting")
    return shot


def close_and_expect(run, closed_lines):
    status = run.close_window()
    check(status == 0, "exit status %s after the close request; stderr:\n%s" % (status, run.stderr.dump()))
    check(run.stdout.count(run.closed_line()) == closed_lines,
          "expected %d closing line(s); stdout:\n%s" % (closed_lines, run.stdout.dump()))
    if closed_lines:
        check(run.stdout.snapshot()[-1] == run.closed_line(), "the closing line is not the last line")


def connect_key_readout_display_and_close():
    run = PanelRun(FIRST_VALUES)
    try:
        wait_for_start(run)
        first = connect_with(run, CONNECT_KEY)

        run.simulator.command("values " + SECOND_VALUES)
        run.wait_for_screen("the readout to follow the second set of values",
                            lambda shot: not shot.same(first, READOUT_AREA))
        second = run.wait_for_steady_readout()
        check(not second.same(first, READOUT_AREA), "two sets of values show the same readout")

        run.click(DISPLAY_BUTTON)
        run.wait_for_screen("the display to go dark under the blue button",
                            lambda shot: run.blue_button_shown(shot) and run.display_dark(shot))
        run.click(DISPLAY_BUTTON)
        back = run.wait_for_screen("the display to come back",
                                   lambda shot: run.blue_button_gone(shot) and run.readout_lit(shot))
        check(back.same(second, DISPLAY_AREA), "the readout came back different")
        check(run.green_button_gone(back), "the green button picture came back while connected")

        close_and_expect(run, closed_lines=1)
    finally:
        run.close()


def link_button_connects_and_disconnects():
    run = PanelRun(FIRST_VALUES)
    try:
        start = wait_for_start(run)
        connect_with(run, LINK_BUTTON)

        run.click(LINK_BUTTON)
        run.stdout.wait_for(run.closed_line())
        run.wait_for_screen(
            "the port list and the green button to come back",
            lambda shot: run.green_button_shown(shot) and shot.same(start, STATUS_AREA))

        close_and_expect(run, closed_lines=1)  # nothing more at exit: the port is closed
    finally:
        run.close()


class Markers:
    """Lines without a number sent as markers: once the panel reports one, everything the
    simulator sent before it has been read and decoded."""

    LINE = DECODER_ERROR % b"M marker\r"

    def __init__(self, run):
        self.run = run
        self.sent = 0

    def pass_one(self):
        self.run.simulator.command("raw M marker\\r\\n")
        self.sent += 1
        self.run.stdout.wait_for_count(self.LINE, self.sent)


def faulty_reads_keep_the_readout():
    run = PanelRun(FIRST_VALUES)
    try:
        wait_for_start(run)
        shown = connect_with(run, CONNECT_KEY)
        # From here the simulator only sends bare line ends, which never change the readout, so
        # that the panel's reads never time out and only the faulty bursts could change it.
        # The marker makes sure no regular burst is left unread to join the faulty ones.
        run.simulator.command("hold")
        markers = Markers(run)
        markers.pass_one()
        run.simulator.command("values " + SECOND_VALUES)

        # A burst cut inside its first line: the read of its rest holds four line ends, but its
        # first line is a fragment (".654" would show as C1 54.000).
        for burst, error_line in [("five-lines", None), ("bad-line", DECODER_ERROR % b"C ERR\r"),
                                  ("pause-in-line", None)]:
            errors_before = run.stdout.count(error_line) if error_line else 0
            run.simulator.command("burst " + burst)
            if error_line:
                run.stdout.wait_for_count(error_line, errors_before + 1)
            # Two markers, the second read after the first was decoded: once it is reported,
            # the frame that read the faulty burst has been drawn.
            markers.pass_one()
            markers.pass_one()
            check(run.screenshot().same(shown, DISPLAY_AREA), "a %s burst changed the readout" % burst)

        # The same values in well-formed bursts do change it.
        run.simulator.command("resume")
        run.wait_for_screen("regular bursts to change the readout",
                            lambda shot: not shot.same(shown, READOUT_AREA))

        close_and_expect(run, closed_lines=1)
    finally:
        run.close()


def instrument_hang_up():
    run = PanelRun(FIRST_VALUES)
    try:
        wait_for_start(run)
        connect_with(run, CONNECT_KEY)

        run.simulator.command("hangup")
        check(run.simulator.process.wait(60) == 0, "the simulator did not end after hanging up")
        run.stderr.wait_for(READ_ERROR)
        check(run.panel.poll() is None, "the panel ended after the hang-up")

        run.click(DISPLAY_BUTTON)
        run.wait_for_screen("the display toggle to answer after the hang-up",
                            lambda shot: run.blue_button_shown(shot) and run.display_dark(shot))
        run.click(DISPLAY_BUTTON)
        run.wait_for_screen("the display to come back", run.blue_button_gone)

        run.click(DISCONNECT_KEY)
        run.stdout.wait_for(run.closed_line())
        run.wait_for_screen("the port list and the green button to come back",
                            lambda shot: run.green_button_shown(shot) and run.status_shown(shot))

        close_and_expect(run, closed_lines=1)
    finally:
        run.close()


def demo_refuses_bad_arguments():
    demo = env_path("TQR350_DEMO")
    not_a_folder = os.path.abspath(__file__)
    for arguments in [[], ["/tmp"], ["/tmp", "/tmp", "/tmp"], ["/nonexistent-sys", "/tmp"],
                      ["/tmp", "/nonexistent-dev"], [not_a_folder, "/tmp"]]:
        result = subprocess.run([demo] + arguments, stdout=subprocess.PIPE, stderr=subprocess.PIPE,
                                stdin=subprocess.DEVNULL, timeout=60)
        check(result.returncode == 2, "%s: exit status %s" % (arguments, result.returncode))
        check(result.stderr.startswith(b"tqr350-demo: "), "%s: no message: %r" % (arguments, result.stderr))
        check(result.stdout == b"", "%s: wrote %r" % (arguments, result.stdout))


CASES = {
    "demo_refuses_bad_arguments": demo_refuses_bad_arguments,
    "connect_key_readout_display_and_close": connect_key_readout_display_and_close,
    "link_button_connects_and_disconnects": link_button_connects_and_disconnects,
    "faulty_reads_keep_the_readout": faulty_reads_keep_the_readout,
    "instrument_hang_up": instrument_hang_up,
}

if __name__ == "__main__":
    sys.exit(run_cases(CASES, sys.argv))
