"""End-to-end runs of the recorder: the demo panel started with --record FILE against the
simulator, judged by the file it leaves and by its console.

Usage: recording_e2e_test.py CASE   (the test registration runs each case as its own test)
"""

import datetime
import os
import re
import shutil
import signal
import subprocess
import sys
import tempfile

from panel_e2e_test import Markers, close_and_expect, connect_with, wait_for_start
from panel_harness import (CONNECT_KEY, READOUT_AREA, RECORDING_HEADER, PanelRun, check, complete_lines, env_path,
                           run_cases, wait_until)

HEADER = RECORDING_HEADER.rstrip(b"\n")
ROW = re.compile(rb"(\d{4}-\d\d-\d\dT\d\d:\d\d:\d\d\.\d{3}[+-]\d\d:\d\d)((?:,-?\d+\.\d\d){4})")
FIRST_VALUES = "1.50,2.25,-0.50,10.00"
FIRST_ROW_VALUES = b",1.50,2.25,-0.50,10.00"
SECOND_VALUES = "-0.25,0,7.75,-12.50"
SECOND_ROW_VALUES = b",-0.25,0.00,7.75,-12.50"
# A zone with a half-hour offset, as a POSIX rule, so that no zone files are needed.
TIME_ZONE = "<+0530>-5:30"
OFFSET = datetime.timedelta(hours=5, minutes=30)


def read_bytes(path):
    with open(path, "rb") as log:
        return log.read()


def whole_rows(lines):
    """Each line checked to be a whole row, as (time, values)."""
    rows = []
    for line in lines:
        match = ROW.fullmatch(line)
        check(match is not None, "not a whole row: %r" % line)
        rows.append((match.group(1).decode(), match.group(2)))
    return rows


def recorded_rows(path, kept=b""):
    """The rows after kept (what the file held before) of a file that no process writes any
    more: it must end with a whole row."""
    data = read_bytes(path)
    check(data.startswith(kept), "the earlier contents were not kept: %r" % data[:200])
    data = data[len(kept):]
    check(data == b"" or data.endswith(b"\n"), "the file ends in part of a row: %r" % data[-120:])
    return whole_rows(data.split(b"\n")[:-1])


def wait_for_rows(what, path, kept, predicate):
    """Waits until the file that the panel writes begins with kept and the whole rows after it
    satisfy predicate; returns them."""
    def attempt():
        lines = complete_lines(path, kept)
        if lines is None:
            return None
        rows = whole_rows(lines)
        return rows if predicate(rows) else None
    return wait_until(what, attempt)


def recording_line(path):
    return b"Recording to " + path.encode()


def records_the_readings_shown():
    os.environ["TZ"] = TIME_ZONE
    work = tempfile.mkdtemp(prefix="tqr350-record-")
    try:
        check_recording(os.path.join(work, "readings.csv"))
    finally:
        shutil.rmtree(work, ignore_errors=True)


def check_recording(log):
    """Two value sets give their rows, reads the readout does not show give none, and every
    row carries the local time of the run with the zone's offset."""
    header = HEADER + b"\n"
    began = datetime.datetime.now(datetime.timezone.utc)
    run = PanelRun(FIRST_VALUES, ["--record", log])
    try:
        wait_for_start(run)
        check(run.stdout.snapshot()[:1] == [recording_line(log)], "no recording line first: " + run.stdout.dump())
        connect_with(run, CONNECT_KEY)
        wait_for_rows("rows of the first values", log, header,
                      lambda rows: any(v == FIRST_ROW_VALUES for _, v in rows))
        run.simulator.command("values " + SECOND_VALUES)
        wait_for_rows("rows of the second values", log, header,
                      lambda rows: any(v == SECOND_ROW_VALUES for _, v in rows))

        # Readings that are not complete add no row: bare line ends, half a burst, a burst with
        # a line without a number (shown with dashes on its channel), and silence (the no-data
        # readout).
        run.simulator.command("hold")
        markers = Markers(run)
        markers.pass_one()
        shown = run.wait_for_steady_readout()
        before = len(wait_for_rows("the rows so far", log, header, lambda rows: True))
        for command in ["raw A 1\\r\\nB 2\\r\\n", "burst bad-line"]:
            run.simulator.command(command)
            markers.pass_one()
            markers.pass_one()
        run.simulator.command("pause")
        run.wait_for_screen("the no-data readout", lambda shot: not shot.same(shown, READOUT_AREA))
        check(len(recorded_rows(log, header)) == before, "reads the readout did not show were recorded")

        run.simulator.command("resume")
        wait_for_rows("rows after the silence", log, header, lambda rows: len(rows) > before)
        close_and_expect(run, closed_lines=1)
    finally:
        run.close()
    ended = datetime.datetime.now(datetime.timezone.utc)

    rows = recorded_rows(log, header)
    check({values for _, values in rows} == {FIRST_ROW_VALUES, SECOND_ROW_VALUES},
          "rows with other values: %r" % sorted({values for _, values in rows}))
    times = [datetime.datetime.fromisoformat(stamp) for stamp, _ in rows]
    check(all(stamp.utcoffset() == OFFSET for stamp in times), "a row not in local time: %r" % rows[0][0])
    check(all(began - datetime.timedelta(seconds=1) <= stamp <= ended + datetime.timedelta(seconds=1)
              for stamp in times), "a time outside the run: %r .. %r" % (rows[0][0], rows[-1][0]))
    check(times == sorted(times), "the times go backwards")
    check(run.stdout.count(recording_line(log)) == 1, "the recording line is not there once")


def killed_panel_leaves_whole_rows():
    """At 100 bursts a second the panel writes a row in most frames; a SIGKILL while it does
    must leave whole rows only, and the next run appends to them."""
    work = tempfile.mkdtemp(prefix="tqr350-record-")
    log = os.path.join(work, "readings.csv")
    with open(log, "wb") as earlier:
        earlier.write(HEADER + b"\n2026-12-15T10:04:05.123+01:00,1.00,2.00,3.00,4.00\n")
    try:
        for _ in range(2):
            kept = read_bytes(log)
            run = PanelRun(FIRST_VALUES, ["--record", log], rate=100)
            try:
                wait_for_start(run)
                connect_with(run, CONNECT_KEY)
                wait_for_rows("rows at 100 bursts a second", log, kept, lambda rows: len(rows) >= 40)
                run.panel.send_signal(signal.SIGKILL)
                check(run.panel.wait(60) == -signal.SIGKILL, "the panel was not killed")
            finally:
                run.close()
            rows = recorded_rows(log, kept)
            check(all(values == FIRST_ROW_VALUES for _, values in rows), "rows with other values")
    finally:
        shutil.rmtree(work, ignore_errors=True)


# Libraries in these folders are open to every user.
SYSTEM_LIBRARY_FOLDERS = ("/lib/", "/lib64/", "/usr/lib/", "/usr/lib64/")


def copy_for_everyone(program, into):
    """program, with the panel program it becomes for the window (PROGRAM-panel beside it), and
    the libraries they load from elsewhere (a build's own SFML), copied into into: the checkout
    may lie in a folder that another user cannot enter (a clone under /root). Returns the
    command that runs the copy."""
    libraries = os.path.join(into, "lib")
    os.mkdir(libraries)
    for part in (program, program + "-panel"):
        if not os.path.exists(part):
            continue
        shutil.copy2(part, into)
        listing = subprocess.run(["ldd", part], stdout=subprocess.PIPE, stderr=subprocess.PIPE, check=True,
                                 timeout=60).stdout.decode()
        for library in re.findall(r"=> (/\S+) \(", listing):
            if not library.startswith(SYSTEM_LIBRARY_FOLDERS):
                shutil.copy2(library, libraries)  # the file itself, under the name the loader asks for
    return ["env", "LD_LIBRARY_PATH=" + libraries, os.path.join(into, os.path.basename(program))]


class Unprivileged:
    """Runs commands as a user who may not write the test's files: root may write anywhere, so as
    root the command runs as nobody, from a copy in a folder under /tmp that nobody can reach."""

    def __init__(self):
        self.folder = tempfile.mkdtemp(prefix="tqr350-nobody-", dir="/tmp")
        os.chmod(self.folder, 0o755)
        self.copies = {}

    def command(self, program, arguments):
        if os.geteuid() != 0:
            return [program] + arguments
        if program not in self.copies:
            into = os.path.join(self.folder, str(len(self.copies)))
            os.mkdir(into, 0o755)
            self.copies[program] = copy_for_everyone(program, into)
        return (["setpriv", "--reuid=65534", "--regid=65534", "--clear-groups"] + self.copies[program]
                + arguments)

    def close(self):
        shutil.rmtree(self.folder, ignore_errors=True)


def refused_files_end_the_start():
    """Each refused file through the demo, and the first through the shipped panel too."""
    demo = env_path("TQR350_DEMO")
    work = tempfile.mkdtemp(prefix="tqr350-record-", dir="/tmp")  # where nobody can reach it
    unprivileged = Unprivileged()
    try:
        foreign = os.path.join(work, "foreign.csv")
        with open(foreign, "wb") as other:
            other.write(b"t,V\n1,2\n")
        locked = os.path.join(work, "locked.csv")
        with open(locked, "wb") as ours:
            ours.write(HEADER + b"\n")
        os.chmod(locked, 0o444)
        pipe = os.path.join(work, "pipe")
        os.mkfifo(pipe)
        null_link = os.path.join(work, "null-link")
        os.symlink("/dev/null", null_link)
        # A terminal as the instrument's port is: it must receive nothing.
        port, port_side = os.openpty()
        os.set_blocking(port, False)
        os.chmod(work, 0o555)  # open to every user, writable by none but root
        device = b"it is a device, not a file"
        cases = [
            (foreign, False, b"its first line is not time,C1,C2,C3,C4"),
            (work, False, b"it is a folder"),
            (os.path.join(work, "missing", "readings.csv"), False, b"No such file or directory"),
            (locked, True, b"Permission denied"),
            (os.path.join(work, "new.csv"), True, b"Permission denied"),
            ("/dev/full", False, device),
            (null_link, False, device),
            (os.ttyname(port_side), False, device),
            (pipe, False, b"it is a pipe, not a file"),
        ]
        runs = [(demo, ["/tmp", "/tmp"], case) for case in cases] + [(env_path("TQR350_PANEL"), [], cases[0])]
        for program, folders, (path, as_unprivileged, reason) in runs:
            before = sorted(os.listdir(work)), read_bytes(foreign), read_bytes(locked)
            arguments = folders + ["--record", path]
            command = unprivileged.command(program, arguments) if as_unprivileged else [program] + arguments
            result = subprocess.run(command, stdout=subprocess.PIPE, stderr=subprocess.PIPE,
                                    stdin=subprocess.DEVNULL, timeout=60)
            expected = b"Error: Cannot record to " + path.encode() + b": " + reason + b"\n"
            check(result.returncode == 2, "%s: exit status %s; stderr %r" % (path, result.returncode, result.stderr))
            check(result.stdout == expected, "%s: printed %r" % (path, result.stdout))
            check((sorted(os.listdir(work)), read_bytes(foreign), read_bytes(locked)) == before,
                  "%s: the folder changed" % path)
        try:
            received = os.read(port, 4096)
        except BlockingIOError:
            received = b""
        check(received == b"", "the port received %r" % received)
        os.close(port)
        os.close(port_side)
    finally:
        unprivileged.close()
        os.chmod(work, 0o700)
        shutil.rmtree(work, ignore_errors=True)


class SizeLimitedPanelRun(PanelRun):
    """The panel under a file size limit of one block, SIGXFSZ ignored: a write past it fails
    as on a full disk, after the part of it that fits."""

    def _start_panel(self, command, folder):
        super()._start_panel(["sh", "-c", 'trap "" XFSZ; ulimit -f 1 && exec "$@"', "sh"] + command, folder)


def failed_write_stops_recording_only():
    work = tempfile.mkdtemp(prefix="tqr350-record-")
    log = os.path.join(work, "readings.csv")
    error = b"Error: Recording to " + log.encode() + b" stopped: File too large"
    run = SizeLimitedPanelRun(FIRST_VALUES, ["--record", log])
    try:
        wait_for_start(run)
        check(run.stdout.snapshot()[:1] == [recording_line(log)], "no recording line: " + run.stdout.dump())
        first = connect_with(run, CONNECT_KEY)
        run.stdout.wait_for(error)
        rows = recorded_rows(log, HEADER + b"\n")
        check(rows and all(values == FIRST_ROW_VALUES for _, values in rows), "rows: %r" % rows)
        run.simulator.command("values " + SECOND_VALUES)
        run.wait_for_screen("the readout to go on", lambda shot: not shot.same(first, READOUT_AREA))
        close_and_expect(run, closed_lines=1)
        check(run.stdout.count(error) == 1, "the error line is not there once: " + run.stdout.dump())
        check(recorded_rows(log, HEADER + b"\n") == rows, "rows came after the failed write")
    finally:
        run.close()
        shutil.rmtree(work, ignore_errors=True)


CASES = {
    "records_the_readings_shown": records_the_readings_shown,
    "killed_panel_leaves_whole_rows": killed_panel_leaves_whole_rows,
    "refused_files_end_the_start": refused_files_end_the_start,
    "failed_write_stops_recording_only": failed_write_stops_recording_only,
}

if __name__ == "__main__":
    sys.exit(run_cases(CASES, sys.argv))
