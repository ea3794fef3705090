"""End-to-end runs of the readings: the demo panel, recording with --record FILE, against the
simulator shaped as instruments and serial links shape their bytes (lines apart, writes cut
inside a line or a burst, several bursts at once, a channel that cannot be read, a line without
end), judged by the recorded file, the screen and the console.

Counting runs (the simulator's --count-up) give every burst values of its own: burst k sends
the base values plus k hundredths on all four channels. A row then shows at once whether each
value is exact, on its own channel and from one burst, and the rows show whether a burst was
lost, repeated or made up.

Usage: readings_e2e_test.py CASE   (the test registration runs each case as its own test)
"""

import os
import shutil
import sys
import tempfile

from panel_e2e_test import DECODER_ERROR, Markers, close_and_expect, connect_with, wait_for_start
from panel_harness import (CONNECT_KEY, DISPLAY_AREA, RECORDING_HEADER, WAIT, PanelRun, check, complete_lines, run_cases,
                           wait_for_lines, wait_until)
from recording_e2e_test import ROW

# The four channel lines of the readout, C1 to C4 (left, top, right, bottom).
CHANNEL_ROWS = [(185, 95 + 73 * i, 476, 168 + 73 * i) for i in range(4)]
COUNTING_BASE = "0.53,1.05,2.10,-0.59"
BASE = (53, 105, 210, -59)
BURSTS_SENT = b"bursts sent: "
LONG_LINE = 1024 * 1024


def hundredths(text):
    """The exact hundredths of a CSV value such as b"-0.58"."""
    whole, cents = text.lstrip(b"-").split(b".")
    value = int(whole) * 100 + int(cents)
    return -value if text.startswith(b"-") else value


class RecordedRun:
    """A panel run that records to a file of its own."""

    def __init__(self, values, rate=20, simulator_options=()):
        self.work = tempfile.mkdtemp(prefix="tqr350-readings-")
        self.log = os.path.join(self.work, "readings.csv")
        try:
            self.run = PanelRun(values, ["--record", self.log], rate=rate, simulator_options=list(simulator_options))
        except BaseException:
            shutil.rmtree(self.work, ignore_errors=True)
            raise

    @staticmethod
    def _values(line):
        """A row as the four values in hundredths; it must be whole."""
        match = ROW.fullmatch(line)
        check(match is not None, "not a whole row: %r" % line)
        return tuple(hundredths(value) for value in match.group(2).split(b",")[1:])

    def rows(self, count=1, what="a whole recording", timeout=WAIT):
        """The rows, once the file holds its header and at least count rows, all whole."""
        return [self._values(line) for line in wait_for_lines(what, self.log, count, timeout=timeout)]

    def rows_so_far(self):
        """The rows if the file is whole right now; none before its first row or while a row is
        being written."""
        lines = complete_lines(self.log, RECORDING_HEADER)
        return [] if lines is None else [self._values(line) for line in lines]

    def wait_for_rows(self, what, count, timeout=WAIT):
        return self.rows(count, what, timeout)

    def bursts_sent(self, timeout=WAIT):
        """Asks the simulator how many bursts it has sent; the answer comes once the commands
        before it are done."""
        before = [line for line in self.run.simulator.stdout.snapshot() if line.startswith(BURSTS_SENT)]
        self.run.simulator.command("count")
        answers = wait_until("the simulator's count", lambda: [
            line for line in self.run.simulator.stdout.snapshot() if line.startswith(BURSTS_SENT)][len(before):],
            timeout)
        return int(answers[0][len(BURSTS_SENT):])

    def close(self):
        self.run.close()
        shutil.rmtree(self.work, ignore_errors=True)


def settle(run):
    """Two markers, the second sent once the first is reported: the frame that read everything
    sent before the first has then recorded its rows and drawn its readout."""
    markers = Markers(run)
    markers.pass_one()
    markers.pass_one()


def connect(run):
    """Connects and waits for a lit readout (counting values never hold still)."""
    run.click(CONNECT_KEY)
    run.stdout.wait_for(run.connect_line())
    return run.wait_for_screen("a lit readout", run.readout_lit)


def summary(steps):
    missing = sorted(set(range(steps[0], steps[-1] + 1)) - set(steps))
    repeated = sorted({step for step in steps if steps.count(step) > 1})
    return "%d rows of bursts %d to %d, missing %s, repeated %s" % (
        len(steps), steps[0], steps[-1], missing[:10], repeated[:10])


def check_every_burst(rows, sent, unfinished=0):
    """Each row is one burst's values, all four on their channels; from the first burst
    recorded to the last one sent in full, every burst has its row, in order."""
    check(rows, "no rows")
    steps = []
    for row in rows:
        step = row[0] - BASE[0]
        check(row == tuple(value + step for value in BASE), "a row that no burst sent: %r" % (row,))
        steps.append(step)
    last = sent - unfinished - 1
    check(steps == list(range(steps[0], last + 1)),
          "bursts up to %d sent in full; %s" % (last, summary(steps)))
    print("%d bursts sent, the %d from the first recorded one all recorded" % (sent, len(steps)))


def counted_run(simulator_options, rate=20, rows_wanted=40, unfinished=0):
    """A counting run: records until rows_wanted rows, stops the bursts, and checks that every
    burst sent after the first recorded one has its row. unfinished: bursts sent in part only."""
    recorded = RecordedRun(COUNTING_BASE, rate, ["--count-up"] + list(simulator_options))
    run = recorded.run
    try:
        wait_for_start(run)
        connect(run)
        recorded.wait_for_rows("%d rows" % rows_wanted, rows_wanted, timeout=max(WAIT, 4 * rows_wanted / rate))
        run.simulator.command("pause")
        settle(run)
        check_every_burst(recorded.rows(), recorded.bursts_sent(), unfinished)
        close_and_expect(run, closed_lines=1)
    finally:
        recorded.close()


def lines_20_ms_apart():
    counted_run(["--line-gap", "20"], rate=10, rows_wanted=15)


def burst_split_inside_a_line():
    # Cut inside the second line, and inside the first (after "A " and a digit), 100 ms apart.
    counted_run(["--split", "--fault-every", "1"], rate=5, rows_wanted=10)
    counted_run(["--pause-in-line", "--fault-every", "1"], rate=5, rows_wanted=10)


def reads_that_begin_at_c():
    # Each write holds C and D of one burst and A and B of the next; the last burst's C and D
    # wait for a write that never comes.
    counted_run(["--pause-after-line", "2"], rate=20, rows_wanted=40, unfinished=1)


def several_bursts_in_one_read():
    counted_run(["--bursts-per-write", "2"], rate=10, rows_wanted=40)
    counted_run(["--bursts-per-write", "3"], rate=10, rows_wanted=60)


def every_burst_recorded_at_100_per_second():
    counted_run([], rate=100, rows_wanted=1000)


def exact_values_on_screen_and_in_file():
    """Values whose binary forms lie below them, shown and recorded as the instrument wrote them:
    the screen as for values with a further digit that no conversion could round down
    (0.531 is 0.53 whichever way it is read), the file exactly."""
    pairs = [("0.531,1.051,2.101,1.151", "0.53,1.05,2.10,1.15", (53, 105, 210, 115)),
             ("-0.591,-2.101,12.341,0.001", "-0.59,-2.10,12.345,-0.009", (-59, -210, 1234, 0))]
    recorded = RecordedRun(pairs[0][0])
    run = recorded.run
    try:
        wait_for_start(run)
        connect_with(run, CONNECT_KEY)
        for index, (plain, exact, expected) in enumerate(pairs):
            if index > 0:
                run.simulator.command("values " + plain)
            wait_until("rows of %s" % plain, lambda: recorded.rows_so_far()[-1:] == [expected])
            reference = run.wait_for_steady_readout()
            run.simulator.command("values " + exact)
            count = len(recorded.rows())
            recorded.wait_for_rows("rows of %s" % exact, count + 10)
            run.simulator.command("hold")  # line ends only: the readout stays
            settle(run)
            check(run.screenshot().same(reference, DISPLAY_AREA), "%s is not shown as %s" % (exact, plain))
            run.simulator.command("resume")
        close_and_expect(run, closed_lines=1)
        rows = recorded.rows()
        check(set(rows) == {expected for _, _, expected in pairs}, "rows of other values: %r" % sorted(set(rows)))
    finally:
        recorded.close()


def unreadable_channel_then_good_values():
    """While the instrument sends "A ERR", C1 shows dashes, the other channels go on, and no
    row is recorded; good values bring C1 and the rows back."""
    recorded = RecordedRun("1.11,2.22,3.33,4.44")
    run = recorded.run
    try:
        wait_for_start(run)
        good = connect_with(run, CONNECT_KEY)
        run.simulator.command("bad A")
        run.stdout.wait_for(DECODER_ERROR % b"A ERR\r")
        bad = run.wait_for_screen("dashes on C1", lambda shot: not shot.same(good, CHANNEL_ROWS[0]))
        check(all(bad.same(good, row) for row in CHANNEL_ROWS[1:]), "C2 to C4 changed with C1")
        rows = len(recorded.rows())
        sent = recorded.bursts_sent()
        wait_until("40 more bursts", lambda: recorded.bursts_sent() >= sent + 40)
        check(run.screenshot().same(bad, DISPLAY_AREA), "C1 did not keep its dashes")
        check(len(recorded.rows()) == rows, "readings without C1 were recorded")

        run.simulator.command("bad none")
        run.wait_for_screen("C1 to come back", lambda shot: shot.same(good, DISPLAY_AREA))
        recorded.wait_for_rows("rows after the good values", rows + 5)
        close_and_expect(run, closed_lines=1)
        check(set(recorded.rows()) == {(111, 222, 333, 444)}, "rows of other values")
    finally:
        recorded.close()


def resident_kib(pid):
    with open("/proc/%d/status" % pid) as status:
        for line in status:
            if line.startswith("VmRSS:"):
                return int(line.split()[1])
    raise AssertionError("no VmRSS for %d" % pid)


def sanitized(pid):
    with open("/proc/%d/maps" % pid) as maps:
        return "libasan" in maps.read()


def line_without_end():
    """A MiB without a line end: reported once, not kept (the panel's memory stays flat), and
    the readings go on after its end."""
    recorded = RecordedRun("1.11,2.22,3.33,4.44")
    run = recorded.run
    try:
        wait_for_start(run)
        connect_with(run, CONNECT_KEY)
        asan = sanitized(run.panel.pid)
        before = resident_kib(run.panel.pid)
        run.simulator.command("long-line %d" % LONG_LINE)
        sent = recorded.bursts_sent(timeout=300)  # answered once the whole line has gone
        after = resident_kib(run.panel.pid)
        report = b"Error: Line longer than 256 bytes dropped: <<" + b"7" * 32 + b">>"
        run.stdout.wait_for(report)
        rows = len(recorded.rows())
        wait_until("bursts after the line", lambda: recorded.bursts_sent() >= sent + 5)
        recorded.wait_for_rows("rows after the line", rows + 3)
        close_and_expect(run, closed_lines=1)
        check(run.stdout.count(report) == 1, "the line was reported %d times" % run.stdout.count(report))
        check(set(recorded.rows()) == {(111, 222, 333, 444)}, "rows of other values")
        print("resident memory %d KiB before the line, %d KiB after it" % (before, after))
        # Kept, the line alone would take a MiB; a sanitizer's quarantine holds freed reads.
        if not asan:
            check(after - before < 512, "resident memory grew by %d KiB" % (after - before))
    finally:
        recorded.close()


CASES = {
    "exact_values_on_screen_and_in_file": exact_values_on_screen_and_in_file,
    "lines_20_ms_apart": lines_20_ms_apart,
    "burst_split_inside_a_line": burst_split_inside_a_line,
    "reads_that_begin_at_c": reads_that_begin_at_c,
    "several_bursts_in_one_read": several_bursts_in_one_read,
    "unreadable_channel_then_good_values": unreadable_channel_then_good_values,
    "line_without_end": line_without_end,
    "every_burst_recorded_at_100_per_second": every_burst_recorded_at_100_per_second,
}

if __name__ == "__main__":
    sys.exit(run_cases(CASES, sys.argv))
