"""End-to-end run of --subscribe with a list of brokers: a windowless logger and the shipped
panel (under a private Xvfb) both given the same two Debian mosquitto brokers on loopback, as
a site gives every program the nodes of its cluster. The first broker killed, both move to the
second; the second killed after the first is back, both return. The panel says each change in
one line and goes on recording the logger's readings, exact and in order.

Usage: subscribe_failover_e2e_test.py CASE
"""

import os
import shutil
import signal
import sys
import tempfile

from logger_e2e_test import LoggerRun, rows_of
from mqtt_broker import Broker
from panel_harness import WAIT, check, run_cases, wait_for_lines
from recording_e2e_test import TIME_ZONE
from subscribe_e2e_test import PREFIX, SubscribeRun, close_all, logger_status, publish, subscribing_panel


def connected_line(broker):
    return ("MQTT: connected to 127.0.0.1:%d" % broker.port).encode()


def check_in_order_subset(shown, logged):
    """Every shown row is a logged row, none twice, in the logged order. Two readings of one
    millisecond may be the same row twice in the logger's file: the shown rows must be a
    subsequence of the logged ones, not merely ordered by a row's place."""
    known = {tuple(row) for row in logged}
    unknown = [row for row in shown if tuple(row) not in known]
    check(not unknown, "%d rows shown that the logger never recorded, first %r" % (len(unknown), unknown[:3]))
    at = 0
    for number, row in enumerate(shown):
        while at < len(logged) and tuple(logged[at]) != tuple(row):
            at += 1
        check(at < len(logged), "the panel's rows repeat or step back at its row %d, %r" % (number + 1, row))
        at += 1


def panel_follows_the_logger_to_the_second_broker_and_back():
    os.environ["TZ"] = TIME_ZONE
    work = tempfile.mkdtemp(prefix="tqr350-subscribe-failover-")
    first, second = Broker().start(), Broker().start()
    panel = logger = None
    try:
        shown, logged = os.path.join(work, "shown.csv"), os.path.join(work, "logged.csv")
        url = "mqtt://127.0.0.1:%d,127.0.0.1:%d/%s" % (first.port, second.port, PREFIX)
        panel = SubscribeRun(["--subscribe", url, "--record", shown])
        panel.stdout.wait_for(connected_line(first))
        logger = LoggerRun(["--record", logged, "--publish", url], rate=50)
        panel.stdout.wait_for(logger_status("online"))
        count = len(rows_of(shown, 20))

        first.process.kill()
        first.process.wait()
        panel.stdout.wait_for(connected_line(second), timeout=WAIT + 30)
        logger.stdout.wait_for(connected_line(second), timeout=WAIT + 30)
        count = len(wait_for_lines("rows through the second broker", shown, count + 20, timeout=WAIT + 30))

        first.start()
        second.process.kill()
        second.process.wait()
        panel.stdout.wait_for_count(connected_line(first), 2, timeout=WAIT + 30)
        wait_for_lines("rows through the first broker again", shown, count + 20, timeout=WAIT + 30)

        logger.end_with(signal.SIGTERM)
        panel.stdout.wait_for(logger_status("offline"))
        logged_rows = rows_of(logged)
        shown_rows = rows_of(shown)
        check(panel.close_window() == 0, "the subscribing panel did not end cleanly")
        check_in_order_subset(shown_rows, logged_rows)
        # The logger's last readings, sent before its clean end, all reach the panel.
        check(shown_rows[-5:] == logged_rows[-5:], "the last rows differ: %r, %r" % (shown_rows[-5:], logged_rows[-5:]))
        said = [line for line in panel.stdout.snapshot() if line.startswith(b"MQTT: ")]
        losses = [line for line in said if b"connection lost" in line]
        wanted = [("trying the broker at 127.0.0.1:%d" % broker.port).encode() for broker in (second, first)]
        check(len(losses) == 2 and all(want in line for line, want in zip(losses, wanted)),
              "not one line per change, naming the next broker:\n%s" % b"\n".join(said).decode())
        check(not any(b"refused" in line for line in said), "readings refused:\n%s" % b"\n".join(said).decode())
    finally:
        close_all(logger, panel, first, second)
        shutil.rmtree(work, ignore_errors=True)


def reading(seq, second):
    return ('{"time":"2026-12-15T10:04:%02d.123+05:30","C1":0.53,"C2":2.10,"C3":1.15,"C4":-1.15,"seq":%d}'
            % (second, seq)).encode()


def a_reading_sent_again_is_shown_once():
    """QoS 1 brings a reading twice after a lost link or a change of broker: the repeat (its
    seq and time again) is passed over without a word; a seq that steps back with a later
    time is refused."""
    os.environ["TZ"] = TIME_ZONE
    work = tempfile.mkdtemp(prefix="tqr350-subscribe-repeat-")
    broker = Broker().start()
    panel = None
    try:
        shown = os.path.join(work, "shown.csv")
        panel = subscribing_panel(broker, shown)
        for seq, second in [(1, 1), (2, 2), (2, 2), (1, 1), (3, 3), (2, 4), (4, 5)]:
            publish(broker, reading(seq, second))
        rows = rows_of(shown, 4)
        panel.stdout.wait_for(b"MQTT: a message on %s/readings was refused: seq 2 came before" % PREFIX.encode())
        check([row[0][17:19] for row in rows_of(shown)] == ["01", "02", "03", "05"],
              "rows shown: %r" % rows_of(shown))
        check(panel.close_window() == 0, "the subscribing panel did not end cleanly")
        refused = [line for line in panel.stdout.snapshot() if b"was refused:" in line]
        check(len(refused) == 1, "not one refusal:\n%s" % b"\n".join(refused).decode())
        check(len(rows) == 4, "%d rows" % len(rows))
    finally:
        close_all(panel, broker)
        shutil.rmtree(work, ignore_errors=True)


CASES = {case.__name__: case for case in [panel_follows_the_logger_to_the_second_broker_and_back,
                                          a_reading_sent_again_is_shown_once]}

if __name__ == "__main__":
    sys.exit(run_cases(CASES, sys.argv))
