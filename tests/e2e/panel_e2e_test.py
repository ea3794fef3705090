"""End-to-end runs of the real front panel: the simulator behind its only port, clicks on the
keys, screenshots judged against the panel's own pictures, and the console of the program.

Usage: panel_e2e_test.py CASE   (the test registration runs each case as its own test)
"""

import os
import re
import shutil
import signal
import subprocess
import sys
import tempfile
import time

from panel_harness import (CONNECT_KEY, hang_up_for_good, DISPLAY_AREA, LINK_BUTTON, READOUT_AREA,
                           STATUS_AREA, WAIT, PanelRun, TestFailure, check, closing_is_last, env_path, run_cases,
                           wait_for_lines, wait_until)

FIRST_VALUES = "1.111,2.222,3.333,4.444"
SECOND_VALUES = "7.654,8.765,-9.876,56.789"
DECODER_ERROR = b"Error: std::stof(line.substr(2)) with line <<%s>>"
READ_ERROR = b"Error: Failed to read from COM port"
HELD_BACK = re.compile(rb"Error: (\d+) more unreadable lines? (?:was|were) held back")


def terminal_safe(line):
    """No byte of the line acts on a terminal (tab and carriage return aside)."""
    return not any((byte < 0x20 and byte not in b"\t\r") or byte == 0x7f for byte in line)


def wait_for_start(run):
    return run.wait_for_screen(
        "the status line and the green button",
        lambda shot: run.status_shown(shot) and run.green_button_shown(shot) and run.blue_button_gone(shot))


def connect_with(run, key):
    """Connects and waits for a steady, lit readout without the green button. Two screenshots
    in a row that agree do not prove the panel has drawn its connect: on a busy machine they
    can both come before that frame, so the button's going is waited for, not read once (a
    button that stays still fails, when the wait runs out)."""
    run.click(key)
    run.stdout.wait_for(run.connect_line())
    previous = [None]

    def connected(shot):
        same = previous[0] is not None and shot.same(previous[0], DISPLAY_AREA)
        previous[0] = shot
        return same and run.readout_lit(shot) and run.green_button_gone(shot)
    shot = run.wait_for_screen("a steady, lit readout and the green button gone after connecting", connected)
    return shot


def close_and_expect(run, closed_lines):
    status = run.close_window()
    check(status == 0, "exit status %s after the close request; stderr:\n%s" % (status, run.stderr.dump()))
    check(run.stdout.count(run.closed_line()) == closed_lines,
          "expected %d closing line(s); stdout:\n%s" % (closed_lines, run.stdout.dump()))
    if closed_lines:
        check(closing_is_last(run.stdout, run.closed_line()),
              "the closing line and its statistics are not the last lines")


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

        back = run.toggle_display_off_and_on(second)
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
        # LINK's close gave the connection's statistics of the fixed values, once.
        lines = run.stdout.snapshot()
        summary = [line.decode() for line in lines[lines.index(run.closed_line()) + 1:]]
        expected = ["Statistics %s C%d: n \\d+, min %s, max %s, avg %s0, sd 0.000, pp 0.00 V" % (
            run.port_name, channel + 1, value[:-1], value[:-1], value[:-1])
            for channel, value in enumerate(FIRST_VALUES.split(","))]
        check(len(summary) == 4 and all(re.fullmatch(e, line) for e, line in zip(expected, summary)),
              "the statistics after LINK's close: %r" % summary)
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
        # that the panel's reads never time out and only the faulty reads could change it.
        # The marker makes sure no regular burst is left unread to join the faulty ones.
        run.simulator.command("hold")
        markers = Markers(run)
        markers.pass_one()
        run.simulator.command("values " + SECOND_VALUES)

        # Reads that complete no reading: half a burst, three lines of another tag, a fifth line
        # alone. (The markers are lines without a number of no channel.)
        for raw in ["A 7\\r\\nB 7\\r\\n", "1:7\\r\\n2:7\\r\\n3:7\\r\\n", "E 7\\r\\n"]:
            run.simulator.command("raw " + raw)
            # Two markers, the second read after the first was decoded: once it is reported,
            # the frame that read the faulty lines has been drawn.
            markers.pass_one()
            markers.pass_one()
            check(run.screenshot().same(shown, DISPLAY_AREA), "%s changed the readout" % raw)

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
        start = wait_for_start(run)
        connect_with(run, CONNECT_KEY)

        hang_up_for_good(run.simulator, run.port_root, run.port_name)
        check(run.simulator.process.wait(60) == 0, "the simulator did not end after hanging up")
        # The failed read is reported once, then the port is closed as DISCONNECT closes it, and
        # the panel waits for it under the port list.
        run.stderr.wait_for(READ_ERROR)
        run.stdout.wait_for(run.closed_line())
        run.stdout.wait_for(b"Waiting for " + run.port_name.encode())
        run.wait_for_screen("the port list with the waiting line and the green button",
                            lambda shot: run.green_button_shown(shot) and run.status_shown(shot)
                            and not shot.same(start, STATUS_AREA))
        check(run.stderr.count(READ_ERROR) == 1, "the read error came %d times" % run.stderr.count(READ_ERROR))

        check(run.close_window() == 0, "the panel failed: %s" % run.stderr.dump())
        check(run.stdout.count(run.closed_line()) == 1, "closed more than once: " + run.stdout.dump())
        check(run.stderr.count(READ_ERROR) == 1, "the read error came again before the end")
    finally:
        run.close()


# Lines with bytes that would act on a terminal, as the simulator takes them, and as the
# decoder's error line must show them: escaped, but tab and carriage return as they are.
UNSAFE_LINES = [
    ("C1 \\x1b]0;owned\\x07\\x1b[2J\\r\\n", b"C1 \\x1B]0;owned\\x07\\x1B[2J\r"),
    ("C2 \\x7f\\x08\\x00\\t5\\r\\n", b"C2 \\x7F\\x08\\x00\t5\r"),
    ("C3 \\xc2\\x9b2J \\xc3\\xa9\\r\\n", b"C3 \\xC2\\x9B2J \xc3\xa9\r"),
]


def unsafe_bytes_are_escaped():
    run = PanelRun(FIRST_VALUES)
    try:
        wait_for_start(run)
        connect_with(run, CONNECT_KEY)
        run.simulator.command("hold")
        for sent, shown in UNSAFE_LINES:
            run.simulator.command("raw " + sent)
            run.stdout.wait_for(DECODER_ERROR % shown)
        unsafe = [line for line in run.stdout.snapshot() if not terminal_safe(line)]
        check(not unsafe, "lines that act on a terminal: %r" % unsafe)
        close_and_expect(run, closed_lines=1)
    finally:
        run.close()


def flood_is_held_back():
    started = time.monotonic()
    # Every second burst is eight lines of random bytes: 400 unreadable lines a second.
    run = PanelRun(FIRST_VALUES, rate=100, simulator_options=["--garbage", "--fault-every", "2"])
    try:
        wait_for_start(run)
        connect_with(run, CONNECT_KEY)

        def summaries():
            return [match for match in map(HELD_BACK.fullmatch, run.stdout.snapshot()) if match]
        wait_until("three summaries of held-back lines", lambda: len(summaries()) >= 3)
        run.simulator.command("pause")
        lines = run.stdout.snapshot()
        elapsed = time.monotonic() - started

        errors = [line for line in lines if line.startswith(DECODER_ERROR.split(b"%s")[0])]
        held_back = sum(int(match.group(1)) for match in summaries())
        # Ten lines at most in each second of the run, the held-back ones counted.
        check(len(errors) <= 10 * (elapsed + 2), "%d error lines in %.1f s" % (len(errors), elapsed))
        check(held_back > len(errors), "only %d lines held back, %d shown" % (held_back, len(errors)))
        unsafe = [line for line in lines if not terminal_safe(line)]
        check(not unsafe, "lines that act on a terminal: %r" % unsafe[:3])

        close_and_expect(run, closed_lines=1)
    finally:
        run.close()


def close_ends_without_another_read():
    run = PanelRun(FIRST_VALUES)
    try:
        wait_for_start(run)
        connect_with(run, CONNECT_KEY)
        run.simulator.command("pause")  # silent from here on: a read waits its full 2066 ms
        markers = Markers(run)
        markers.pass_one()

        # The close request comes while the panel waits in a silent read. The first marker
        # ends that read; a read after the close would report the second one too.
        run.request_close()
        requested = time.monotonic()
        run.simulator.command("raw M marker\\r\\n")
        wait_until("the panel to end or report the marker",
                   lambda: run.panel.poll() is not None or run.stdout.count(Markers.LINE) > markers.sent)
        if run.panel.poll() is None:
            run.simulator.command("raw M marker\\r\\n")
        try:
            status = run.panel.wait(WAIT)
        except subprocess.TimeoutExpired:
            raise TestFailure("the panel did not end after the close request")
        print("the panel ended %.2f s after the close request" % (time.monotonic() - requested))
        run.stdout.wait_closed()
        check(status == 0, "exit status %s" % status)
        check(run.stdout.count(Markers.LINE) <= markers.sent + 1, "the panel read again after the close request")
        check(closing_is_last(run.stdout, run.closed_line()),
              "the closing line and its statistics are not the last lines")
    finally:
        run.close()


def end_shape(log, closed_line):
    """The lines from the port's closing line to the end, with every number masked (the
    statistics count what came before the end)."""
    lines = log.snapshot()
    check(closed_line in lines, "no closing line; the panel said:\n" + log.dump())
    tail = lines[len(lines) - 1 - lines[::-1].index(closed_line):]
    return [re.sub(rb"\d+(\.\d+)?", b"N", line) for line in tail]


def signals_end_as_a_close_does():
    """SIGTERM (a logout, a service stop) and SIGINT (Ctrl+C) end the panel as its window's
    close does: status 0, the port closed once, its statistics, the same lines in the same
    order."""
    ends = {}
    folder = tempfile.mkdtemp(prefix="tqr350-signals-")
    try:
        for end in ("close", signal.SIGTERM, signal.SIGINT):
            # A reading recorded before the end: then the connection has statistics to print (a
            # lit readout alone may be the dashes of a read that brought no whole reading yet).
            recording = os.path.join(folder, "%s.csv" % (end if end == "close" else end.name))
            run = PanelRun(FIRST_VALUES, ["--port", PanelRun.port_name, "--record", recording])
            try:
                run.stdout.wait_for(run.connect_line())
                wait_for_lines("a reading recorded", recording, 1)
                run.wait_for_steady_readout()
                if end == "close":
                    status = run.close_window()
                else:
                    run.panel.send_signal(end)
                    try:
                        status = run.panel.wait(WAIT)
                    except subprocess.TimeoutExpired:
                        raise TestFailure("the panel did not end on %s" % end.name)
                    run.stdout.wait_closed()
                    run.stderr.wait_closed()
                name = end if end == "close" else end.name
                check(status == 0, "%s: exit status %s; stderr:\n%s" % (name, status, run.stderr.dump()))
                check(run.stdout.count(run.closed_line()) == 1 and closing_is_last(run.stdout, run.closed_line()),
                      "%s: the closing line and its statistics are not the last lines:\n%s" % (name, run.stdout.dump()))
                check(any(line.startswith(b"Statistics ") for line in run.stdout.snapshot()),
                      "%s: no statistics lines:\n%s" % (name, run.stdout.dump()))
                ends[name] = end_shape(run.stdout, run.closed_line())
            finally:
                run.close()
    finally:
        shutil.rmtree(folder, ignore_errors=True)
    for name in ("SIGTERM", "SIGINT"):
        check(ends[name] == ends["close"], "%s ended with %r, a close with %r" % (name, ends[name], ends["close"]))


def frame_loop_wakes(run):
    """How often the panel's frame loop (its main thread) has gone to sleep and woken so far."""
    with open("/proc/%d/task/%d/status" % (run.panel.pid, run.panel.pid)) as status:
        for line in status:
            if line.startswith("voluntary_ctxt_switches:"):
                return int(line.split()[1])
    raise TestFailure("no count of the frame loop's sleeps")


def resting_panel_sleeps_until_a_reading_comes():
    """A panel with nothing to do does not wake at all (no timer: a wake every quarter second
    would count a dozen here, however busy the machine), and what comes after a rest is still
    shown at once: a port's list, a connect, a reading after a silence."""
    run = PanelRun(FIRST_VALUES)
    try:
        start = wait_for_start(run)
        # The start's own events (the window mapped, exposed) are over once two looks agree.
        rest = 3.0
        wakes = None
        for _ in range(10):
            before = frame_loop_wakes(run)
            time.sleep(rest)
            wakes = frame_loop_wakes(run) - before
            if wakes <= 2:
                break
        check(wakes <= 2, "the resting frame loop woke %d times in %.0f s" % (wakes, rest))
        check(run.screenshot().same(start, STATUS_AREA), "the resting panel's picture changed")

        first = connect_with(run, CONNECT_KEY)
        # Silence on the line: bare line ends keep the reads from timing out, so nothing new
        # is shown until the one burst after the rest.
        run.simulator.command("hold")
        run.simulator.command("values " + SECOND_VALUES)
        time.sleep(rest)
        check(run.screenshot().same(first, READOUT_AREA), "the readout changed while the line was silent")
        run.simulator.command("burst regular")
        run.wait_for_screen("the reading after the rest",
                            lambda shot: run.readout_lit(shot) and not shot.same(first, READOUT_AREA))
        close_and_expect(run, closed_lines=1)
    finally:
        run.close()


def demo_refuses_bad_arguments():
    demo = env_path("TQR350_DEMO")
    not_a_folder = os.path.abspath(__file__)
    for arguments in [[], ["/tmp"], ["/tmp", "/tmp", "/tmp"], ["/nonexistent-sys", "/tmp"],
                      ["/tmp", "/nonexistent-dev"], [not_a_folder, "/tmp"], ["/tmp", "/tmp", "--record"],
                      ["/tmp", "/tmp", "--recording", "log.csv"]]:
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
    "unsafe_bytes_are_escaped": unsafe_bytes_are_escaped,
    "flood_is_held_back": flood_is_held_back,
    "close_ends_without_another_read": close_ends_without_another_read,
    "signals_end_as_a_close_does": signals_end_as_a_close_does,
    "resting_panel_sleeps_until_a_reading_comes": resting_panel_sleeps_until_a_reading_comes,
}

if __name__ == "__main__":
    sys.exit(run_cases(CASES, sys.argv))
