"""End-to-end runs of the live port list and the reconnect: the demo panel over a prepared
port tree in which the test plugs ports in and out while the panel runs, with the simulator
playing the instrument, judged by screenshots and the panel's console.

Usage: ports_e2e_test.py CASE   (the test registration runs each case as its own test)
"""

import os
import shutil
import subprocess
import sys
import tempfile

from panel_e2e_test import close_and_expect, connect_with, wait_for_start
from panel_harness import (CONNECT_KEY, hang_up_for_good, DISCONNECT_KEY, STATUS_AREA, PanelRun, Simulator, check, env_path,
                           run_cases)
from recording_e2e_test import HEADER, read_bytes, wait_for_rows

FIRST_VALUES = "1.50,2.25,-0.50,10.00"
FIRST_ROW_VALUES = b",1.50,2.25,-0.50,10.00"
SECOND_VALUES = "-0.25,0,7.75,-12.50"
SECOND_ROW_VALUES = b",-0.25,0.00,7.75,-12.50"
PAD_DOWN = (410, 497)
READ_ERROR = b"Error: Failed to read from COM port"


def added_line(name):
    return ("Port added: TQR350 simulator (%s)" % name).encode()


def removed_line(name):
    return ("Port removed: %s" % name).encode()


class PortTreeRun(PanelRun):
    """The demo panel over a port tree that the test changes while the panel runs. The tree
    lists ttyUSB0 (the simulator's terminal) at start when listed is true, and the further
    names of more_ports, each a link to the same terminal."""

    def __init__(self, values, panel_arguments=(), listed=True, more_ports=()):
        self.listed, self.more_ports = listed, list(more_ports)
        super().__init__(values, panel_arguments)

    def port_tree_ready(self, port_root):
        self.port_root = port_root
        for name in self.more_ports:
            self.plug_in(self.simulator.terminal, name)
        if not self.listed:
            self.unplug(self.port_name)

    def plug_in(self, terminal, name=PanelRun.port_name):
        """Lists the port and links its device entry to the terminal, as plugging in does."""
        subprocess.run([env_path("TQR350_PREPARE_TREE"), self.port_root, terminal, name], check=True, timeout=60)

    def unplug(self, name=PanelRun.port_name):
        """Takes the port out of the list and its device entry away, as unplugging does."""
        os.remove(os.path.join(self.port_root, "sys", "class", "tty", name))
        os.remove(os.path.join(self.port_root, "dev", name))

    def status_changed_from(self, before):
        return self.wait_for_screen("the status line to change",
                                    lambda shot: self.status_shown(shot) and not shot.same(before, STATUS_AREA))


def port_added_after_start_shows_and_opens():
    run = PortTreeRun(FIRST_VALUES, listed=False)
    try:
        start = wait_for_start(run)
        run.stdout.wait_for(b"No serial port in Vector.")
        run.plug_in(run.simulator.terminal)
        run.stdout.wait_for(added_line("ttyUSB0"))
        run.status_changed_from(start)
        connect_with(run, CONNECT_KEY)
        close_and_expect(run, closed_lines=1)
    finally:
        run.close()


def port_removed_while_not_connected_moves_the_selection():
    """Three ports, ttyUSB1 selected: ttyUSB0 goes and the selection stays on ttyUSB1; then
    ttyUSB1 goes and the selection takes the port at its place, ttyUSB2."""
    run = PortTreeRun(FIRST_VALUES, more_ports=["ttyUSB1", "ttyUSB2"])
    try:
        shot = wait_for_start(run)
        run.click(PAD_DOWN)
        shot = run.status_changed_from(shot)  # "Connect to: ttyUSB1"
        for name in ["ttyUSB0", "ttyUSB1"]:
            run.unplug(name)
            run.stdout.wait_for(removed_line(name))
            shot = run.status_changed_from(shot)
        run.click(CONNECT_KEY)
        run.stdout.wait_for(b"Serial_win::clear() ttyUSB2 port")
        run.wait_for_steady_readout()
        check(run.stdout.count(b"Serial_win::clear() ttyUSB1 port") == 0, "ttyUSB1 was opened")
    finally:
        run.close()


def hang_up(run):
    """The instrument hangs up while connected: the panel closes the port and waits for it."""
    hang_up_for_good(run.simulator, run.port_root, run.port_name)
    check(run.simulator.process.wait(60) == 0, "the simulator did not end after hanging up")
    run.stderr.wait_for(READ_ERROR)
    run.stdout.wait_for(run.closed_line())
    run.stdout.wait_for(b"Waiting for ttyUSB0")


def instrument_back_under_the_same_name(run, values):
    """A new terminal at the same name, played by a new simulator that the run now owns."""
    back = Simulator(env_path("TQR350_SIMULATOR"), values, run.environment)
    run.simulator = back
    run.plug_in(back.terminal)


def hang_up_and_back_reopens_without_a_click_and_recording_goes_on():
    work = tempfile.mkdtemp(prefix="tqr350-ports-")
    log = os.path.join(work, "readings.csv")
    run = PortTreeRun(FIRST_VALUES, ["--record", log])
    try:
        start = wait_for_start(run)
        connect_with(run, CONNECT_KEY)
        wait_for_rows("rows of the first values", log, HEADER + b"\n",
                      lambda rows: any(v == FIRST_ROW_VALUES for _, v in rows))

        hang_up(run)
        waiting = run.wait_for_screen(
            "the port list with the waiting line",
            lambda shot: run.green_button_shown(shot) and not shot.same(start, STATUS_AREA))
        instrument_back_under_the_same_name(run, SECOND_VALUES)
        run.stdout.wait_for_count(run.connect_line(), 2)
        run.wait_for_screen("the readout, without a click", lambda shot: run.green_button_gone(shot)
                            and run.readout_lit(shot) and not shot.same(waiting, STATUS_AREA))
        wait_for_rows("rows of the second values in the same file", log, HEADER + b"\n",
                      lambda rows: any(v == SECOND_ROW_VALUES for _, v in rows))
        close_and_expect(run, closed_lines=2)
        check(read_bytes(log).count(HEADER) == 1, "a second header was written")
        check(run.stderr.count(READ_ERROR) == 1, "the read error came %d times" % run.stderr.count(READ_ERROR))
        # A re-read between the hang-up and the new terminal may fail to open the port: once.
        check(run.stdout.count(b"Error: Cannot open " + os.path.join(run.port_root, "dev", "ttyUSB0").encode()) <= 1,
              "the open failure was printed more than once")
    finally:
        run.close()
        shutil.rmtree(work, ignore_errors=True)


def disconnect_during_the_wait_ends_it():
    run = PortTreeRun(FIRST_VALUES)
    try:
        start = wait_for_start(run)
        connect_with(run, CONNECT_KEY)
        hang_up(run)
        run.click(DISCONNECT_KEY)
        run.stdout.wait_for(b"Stopped waiting for ttyUSB0")
        run.wait_for_screen("the port list as at start", lambda shot: shot.same(start, STATUS_AREA))

        # The instrument comes back, and another port with it: once that one is listed, the
        # re-read that listed it has seen ttyUSB0 again too, and left it closed.
        instrument_back_under_the_same_name(run, SECOND_VALUES)
        run.plug_in(run.simulator.terminal, "ttyUSB1")
        run.stdout.wait_for(added_line("ttyUSB1"))
        check(run.close_window() == 0, "the panel failed: %s" % run.stderr.dump())
        check(run.stdout.count(run.connect_line()) == 1, "the port was reopened after DISCONNECT ended the wait")
    finally:
        run.close()


def port_option_waits_for_a_late_port():
    run = PortTreeRun(FIRST_VALUES, ["--port", "ttyUSB0"], listed=False)
    try:
        wait_for_start(run)
        run.stdout.wait_for(b"Waiting for ttyUSB0")
        check(run.stdout.count(run.connect_line()) == 0, "connected to a port that is not there")
        run.plug_in(run.simulator.terminal)
        run.stdout.wait_for(added_line("ttyUSB0"))
        run.stdout.wait_for(run.connect_line())
        run.wait_for_steady_readout()
        close_and_expect(run, closed_lines=1)
    finally:
        run.close()


def list_command(arguments):
    """Runs the program with the arguments and no display; returns its status and output."""
    environment = {key: value for key, value in os.environ.items() if key not in ("DISPLAY", "WAYLAND_DISPLAY")}
    result = subprocess.run(arguments, stdout=subprocess.PIPE, stderr=subprocess.PIPE, stdin=subprocess.DEVNULL,
                            env=environment, timeout=60)
    check(result.returncode == 0, "%s: status %s, stderr %r" % (arguments[1:], result.returncode, result.stderr))
    return result.stdout


def list_with_and_without_ports():
    """--list prints the ports one a line as the status line shows them, device text escaped,
    and needs no display; the shipped program's too, on whatever ports this machine has."""
    work = tempfile.mkdtemp(prefix="tqr350-list-")
    try:
        sys_root, dev_root = os.path.join(work, "sys"), os.path.join(work, "dev")
        os.makedirs(os.path.join(sys_root, "class", "tty"))
        os.makedirs(dev_root)
        demo = env_path("TQR350_DEMO")
        shown = list_command([demo, sys_root, dev_root, "--list"])
        check(shown == b"- : No Serial port available\n", "without ports: %r" % shown)

        for name in ["ttyUSB0", "ttyUSB1"]:
            subprocess.run([env_path("TQR350_PREPARE_TREE"), work, "/dev/null", name], check=True, timeout=60)
        # A product string with a C1 control character in UTF-8 ("\xc2\x9b" acts as ESC [).
        for folder, _, files in os.walk(sys_root):
            if "product" in files:
                with open(os.path.join(folder, "product"), "wb") as product:
                    product.write(b"TQR\xc2\x9b350\n")
        shown = list_command([demo, sys_root, dev_root, "--list"])
        check(shown == b"ttyUSB0 : TQR\\xC2\\x9B350 (ttyUSB0)\nttyUSB1 : TQR\\xC2\\x9B350 (ttyUSB1)\n",
              "with two ports: %r" % shown)

        shown = list_command([env_path("TQR350_PANEL"), "--list"])
        lines = shown.split(b"\n")
        check(shown.endswith(b"\n") and all(b" : " in line for line in lines[:-1]), "tqr350 --list: %r" % shown)
    finally:
        shutil.rmtree(work, ignore_errors=True)


class TwoInstrumentsRun(PortTreeRun):
    """ttyUSB0 and ttyUSB1 listed at start, each with an instrument of its own; the second
    simulator plays ttyUSB1 with second_values."""

    def __init__(self, values, second_values, panel_arguments=()):
        self.second = Simulator(env_path("TQR350_SIMULATOR"), second_values, dict(os.environ))
        try:
            super().__init__(values, panel_arguments)
        except BaseException:
            self.second.close()
            raise

    def port_tree_ready(self, port_root):
        super().port_tree_ready(port_root)
        self.plug_in(self.second.terminal, "ttyUSB1")

    def close(self):
        super().close()
        self.second.close()


def port_option_moves_the_selection_to_its_port():
    """--port ttyUSB1, listed after ttyUSB0: the selection follows the port that --port opened,
    so DISCONNECT then CONNECT opens ttyUSB1 again, not the first port of the list."""
    run = TwoInstrumentsRun(FIRST_VALUES, SECOND_VALUES, ["--port", "ttyUSB1"])
    try:
        run.stdout.wait_for(b"Serial_win::clear() ttyUSB1 port")
        run.wait_for_steady_readout()
        run.click(DISCONNECT_KEY)
        run.stdout.wait_for(b"Closed ttyUSB1 port")
        run.wait_for_screen("the port list", lambda shot: run.status_shown(shot) and run.green_button_shown(shot))
        run.click(CONNECT_KEY)
        run.stdout.wait_for_count(b"Serial_win::clear() ttyUSB1 port", 2)
        run.wait_for_steady_readout()
        check(run.stdout.count(run.connect_line()) == 0, "ttyUSB0 was opened:\n" + run.stdout.dump())
        check(run.close_window() == 0, "the panel failed: %s" % run.stderr.dump())
    finally:
        run.close()


CASES = {
    "port_added_after_start_shows_and_opens": port_added_after_start_shows_and_opens,
    "port_removed_while_not_connected_moves_the_selection": port_removed_while_not_connected_moves_the_selection,
    "hang_up_and_back_reopens_without_a_click_and_recording_goes_on":
        hang_up_and_back_reopens_without_a_click_and_recording_goes_on,
    "disconnect_during_the_wait_ends_it": disconnect_during_the_wait_ends_it,
    "port_option_waits_for_a_late_port": port_option_waits_for_a_late_port,
    "list_with_and_without_ports": list_with_and_without_ports,
    "port_option_moves_the_selection_to_its_port": port_option_moves_the_selection_to_its_port,
}

if __name__ == "__main__":
    sys.exit(run_cases(CASES, sys.argv))
