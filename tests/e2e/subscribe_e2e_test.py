"""End-to-end runs of --subscribe URL: a windowless logger (the demo binary with --no-window over
the simulator) publishing through Debian's mosquitto on a loopback port to the shipped panel
under a private Xvfb, judged by the rows the panel records, its console and its screen.

Usage: subscribe_e2e_test.py CASE   (the test registration runs each case as its own test)
"""

import os
import shutil
import signal
import subprocess
import sys
import tempfile

from glass_modes_e2e_test import C1_MARK_AREA, reddish_pixels
from logger_e2e_test import LoggerRun, rows_of, without_display
from mqtt_broker import Broker, certificate_broker_settings, make_certificates
from panel_e2e_test import wait_for_start
from panel_harness import WAIT, check, env_path, run_cases, wait_for_lines, wait_until
from recording_e2e_test import TIME_ZONE
from replay_e2e_test import ReplayRun

PREFIX = "lab/bench1"
READINGS, STATUS = PREFIX + "/readings", PREFIX + "/status"
GOOD = ('{"time":"2026-12-15T10:04:05.123+05:30","C1":0.53,"C2":2.10,"C3":1.15,"C4":-1.15,"seq":%d}')


class SubscribeRun(ReplayRun):
    """The shipped panel with these arguments (--subscribe URL ...), no simulator behind it."""


def subscribing_panel(broker, record, more=()):
    run = SubscribeRun(["--subscribe", broker.url(PREFIX), "--record", record] + list(more))
    run.stdout.wait_for(("MQTT: connected to 127.0.0.1:%d" % broker.port).encode())
    return run


def logger_status(text):
    return ("MQTT: the logger on %s is %s" % (PREFIX, text)).encode()


def wait_for_linked(run):
    run.wait_for_screen("the readout lit by a logger online",
                        lambda shot: run.readout_lit(shot) and run.green_button_gone(shot))


def wait_for_unlinked(run):
    run.wait_for_screen("the status line and the green button: LINK is off",
                        lambda shot: run.status_shown(shot) and run.green_button_shown(shot))


def publish(broker, payload, topic=READINGS, retain=False, certificates=None):
    """certificates: the folder of make_certificates, for a broker that wants bench1's."""
    tls = [] if certificates is None else [
        "--cafile", os.path.join(certificates, "ca.crt"), "--cert", os.path.join(certificates, "bench1.crt"),
        "--key", os.path.join(certificates, "bench1.key")]
    # mosquitto_pub reads no empty message from stdin: -n sends one.
    subprocess.run([env_path("TQR350_MOSQUITTO_PUB"), "-h", "127.0.0.1", "-p", str(broker.port), "-t", topic, "-q",
                    "1", "-s" if payload else "-n"] + (["-r"] if retain else []) + tls, input=payload, check=True,
                   timeout=WAIT, stdout=subprocess.DEVNULL)


def close_all(*parts):
    for part in parts:
        if part:
            part.close()


def logger_readings_reach_the_panel_exactly_and_in_order():
    """The panel subscribed before the logger starts records the very rows the logger records
    (times and values, in order); the logger's clean end shows it offline, and a new logger
    lights LINK again, its rows following."""
    os.environ["TZ"] = TIME_ZONE
    work = tempfile.mkdtemp(prefix="tqr350-subscribe-")
    broker = Broker().start()
    panel = logger = None
    try:
        shown, logged = os.path.join(work, "shown.csv"), os.path.join(work, "logged.csv")
        panel = subscribing_panel(broker, shown)
        wait_for_start(panel)  # not linked: the glass says it waits for the logger
        logger = LoggerRun(["--record", logged, "--publish", broker.url(PREFIX)])
        panel.stdout.wait_for(logger_status("online"))
        wait_for_linked(panel)
        rows_of(logged, 40)
        logger.end_with(signal.SIGTERM)
        panel.stdout.wait_for(logger_status("offline"))
        wait_for_unlinked(panel)
        logged_rows = rows_of(logged)
        shown_rows = rows_of(shown, len(logged_rows))
        check(shown_rows == logged_rows, "the panel's rows differ from the logger's:\n%r\n%r"
              % (shown_rows[:5], logged_rows[:5]))
        logger.close()
        # A logger that starts again counts its readings from 1: they are shown all the same.
        logger = LoggerRun(["--publish", broker.url(PREFIX)])
        panel.stdout.wait_for_count(logger_status("online"), 2)
        wait_for_linked(panel)
        count = len(logged_rows)
        check(rows_of(shown, count + 10)[:count] == logged_rows, "the earlier rows changed")
        check(panel.close_window() == 0, "the subscribing panel did not end cleanly")
        check(b"refused" not in b"".join(panel.stdout.snapshot()), "readings refused:\n%s" % panel.stdout.dump())
    finally:
        close_all(logger, panel, broker)
        shutil.rmtree(work, ignore_errors=True)


def killed_logger_and_restarted_broker():
    """A killed logger shows offline (its last will); the broker stopped shows it away, and once
    it is back the panel reconnects by itself and shows the logger's readings again."""
    os.environ["TZ"] = TIME_ZONE
    work = tempfile.mkdtemp(prefix="tqr350-subscribe-")
    broker = Broker().start()
    panel = logger = None
    try:
        shown = os.path.join(work, "shown.csv")
        panel = subscribing_panel(broker, shown)
        logger = LoggerRun(["--publish", broker.url(PREFIX)])
        panel.stdout.wait_for(logger_status("online"))
        wait_for_linked(panel)
        logger.logger.kill()
        panel.stdout.wait_for(logger_status("offline"), timeout=WAIT + 20)  # the will, after the keep-alive
        wait_for_unlinked(panel)
        logger.close()
        logger = LoggerRun(["--publish", broker.url(PREFIX)])
        panel.stdout.wait_for_count(logger_status("online"), 2)
        wait_for_linked(panel)
        broker.stop()
        wait_until("the lost connection said",
                   lambda: any(line.startswith(b"MQTT: connection lost: ") for line in panel.stdout.snapshot()))
        wait_for_unlinked(panel)
        before = len(rows_of(shown))
        broker.start()
        panel.stdout.wait_for_count(("MQTT: connected to 127.0.0.1:%d" % broker.port).encode(), 2, timeout=WAIT + 30)
        wait_for_linked(panel)
        wait_for_lines("rows after the broker came back", shown, before + 10, timeout=WAIT + 30)
        check(panel.close_window() == 0, "the subscribing panel did not end cleanly")
    finally:
        close_all(logger, panel, broker)
        shutil.rmtree(work, ignore_errors=True)


HOSTILE = [
    (b"", b"not a JSON object"),
    (b"not json", b"not a JSON object"),
    (b'{"time":"2026-12-15T10:04:05.123+05:30","C1":0.53,"C2":2.10,"C3":1.15,"seq":2}', b"no field 'C4'"),
    (b'{"time":"2026-12-15T10:04:05.123+05:30","C1":0.53,"C2":2.10,"C3":1.15,"C4":1.00,"C5":1.00,"seq":2}',
     b"unknown field 'C5'"),
    (b'{"time":"2026-12-15T10:04:05.123+05:30","C1":0.5,"C2":2.10,"C3":1.15,"C4":1.00,"seq":2}',
     b"C1 '0.5' is not a value with two decimals"),
    (b'{"time":"2026-12-15T10:04:05.123+05:30","C1":99999999.00,"C2":2.10,"C3":1.15,"C4":1.00,"seq":2}',
     b"C1 '99999999.00' is not a value with two decimals"),
    (b'{"time":"2026-12-15T10:04:05.123+05:30","C1":"0.53","C2":2.10,"C3":1.15,"C4":1.00,"seq":2}',
     b"field 'C1' is not a number"),
    (b'{"\x1b[2J\xff":1}', b"not valid JSON"),
    (b"{" + b" " * 100000 + b"}", b"too long (100002 bytes)"),
]


def hostile_payloads_are_refused_and_never_shown():
    """Each hostile payload is refused with its reason, one line each while few, a flood held
    back to a summary; the good readings after them are the only rows recorded, and the only
    ones measured (--limit, its HI mark, the statistics at the end); the status alone (no
    logger) lights LINK."""
    os.environ["TZ"] = TIME_ZONE
    work = tempfile.mkdtemp(prefix="tqr350-subscribe-")
    broker = Broker().start()
    panel = None
    try:
        shown = os.path.join(work, "shown.csv")
        panel = subscribing_panel(broker, shown, ["--limit", "C1=:0.50"])
        publish(broker, b"online", STATUS, retain=True)
        wait_for_linked(panel)
        refused = "MQTT: a message on %s was refused: " % READINGS
        for payload, reason in HOSTILE:
            publish(broker, payload)
            panel.stdout.wait_for(refused.encode() + reason)
        for number in range(60):
            publish(broker, b"{}")
        wait_until("the flood's summary",
                   lambda: any(line.startswith(b"MQTT: ") and line.endswith(b"more refused messages not shown")
                               for line in panel.stdout.snapshot()))
        publish(broker, (GOOD % 1).encode())
        publish(broker, (GOOD % 1).encode().replace(b'"seq":1', b'"seq":2'))
        rows = rows_of(shown, 2)
        check(rows == [["2026-12-15T10:04:05.123+05:30", "0.53", "2.10", "1.15", "-1.15"]] * 2,
              "rows other than the good readings: %r" % rows)
        panel.stdout.wait_for(b"C1 above 0.50 V: 0.53 V")
        panel.wait_for_screen("C1 marked HI on the readout", lambda shot: reddish_pixels(shot, C1_MARK_AREA) > 20)
        check(panel.close_window() == 0, "the subscribing panel did not end cleanly")
        check(b"Statistics lab/bench1 C1: n 2, min 0.53, max 0.53, avg 0.530, sd 0.000, pp 0.00 V"
              in panel.stdout.snapshot(), "no statistics of the two readings:\n%s" % panel.stdout.dump())
        check(("MQTT: %d messages were refused on %s" % (len(HOSTILE) + 60, READINGS)).encode()
              in panel.stdout.snapshot(), "no count of the refused messages:\n%s" % panel.stdout.dump())
    finally:
        close_all(panel, broker)
        shutil.rmtree(work, ignore_errors=True)


def client_certificate_admits_the_panel():
    """A broker that admits clients by certificate (require_certificate): with --mqtt-ca,
    --mqtt-cert and --mqtt-key the panel subscribes and records the logger's readings; with a
    certificate of another CA it is turned away with one line and keeps retrying."""
    os.environ["TZ"] = TIME_ZONE
    work = tempfile.mkdtemp(prefix="tqr350-subscribe-")
    make_certificates(work)
    broker = Broker(certificate_broker_settings(work)).start()
    panel = None
    try:
        url = "mqtts://127.0.0.1:%d/%s" % (broker.port, PREFIX)

        def certificate(name):
            return ["--mqtt-ca", os.path.join(work, "ca.crt"), "--mqtt-cert", os.path.join(work, name + ".crt"),
                    "--mqtt-key", os.path.join(work, name + ".key")]
        shown = os.path.join(work, "shown.csv")
        panel = SubscribeRun(["--subscribe", url, "--record", shown] + certificate("bench1"))
        panel.stdout.wait_for(("MQTT: connected to 127.0.0.1:%d" % broker.port).encode())
        publish(broker, b"online", STATUS, retain=True, certificates=work)
        wait_for_linked(panel)
        publish(broker, (GOOD % 1).encode(), certificates=work)
        rows = rows_of(shown)
        check(rows == [["2026-12-15T10:04:05.123+05:30", "0.53", "2.10", "1.15", "-1.15"]], "rows: %r" % rows)
        check(panel.close_window() == 0, "the subscribing panel did not end cleanly")
        panel.close()

        panel = SubscribeRun(["--subscribe", url] + certificate("stranger"))
        refused = ("MQTT: cannot connect to the broker at 127.0.0.1:%d: " % broker.port).encode()
        wait_until("the refusal said", lambda: any(line.startswith(refused) and line.endswith(b"; retrying")
                                                    for line in panel.stdout.snapshot()))
        check(not any(line.startswith(b"MQTT: connected") for line in panel.stdout.snapshot()),
              "a stranger was admitted:\n%s" % panel.stdout.dump())
        check(panel.close_window() == 0, "the refused panel did not end cleanly")
    finally:
        close_all(panel, broker)
        shutil.rmtree(work, ignore_errors=True)


def a_retained_reading_is_not_taken_as_live():
    """A reading the broker kept (published retained) comes at every subscription: the panel
    neither records nor measures it, says so once, and takes the live reading after it; the
    retained status still lights LINK."""
    os.environ["TZ"] = TIME_ZONE
    work = tempfile.mkdtemp(prefix="tqr350-subscribe-")
    broker = Broker().start()
    panel = None
    try:
        old = (GOOD % 7).replace('"C1":0.53', '"C1":9.99')
        publish(broker, old.encode(), retain=True)
        publish(broker, b"online", STATUS, retain=True)
        broker.wait_for_retained(READINGS, old.encode())
        shown = os.path.join(work, "shown.csv")
        panel = subscribing_panel(broker, shown)
        panel.stdout.wait_for(("MQTT: a retained reading on %s was not taken as live" % READINGS).encode())
        panel.stdout.wait_for(logger_status("online"))
        wait_for_linked(panel)
        publish(broker, (GOOD % 1).encode())
        rows_of(shown, 1)  # the live reading recorded
        check(panel.close_window() == 0, "the subscribing panel did not end cleanly")
        check(rows_of(shown) == [["2026-12-15T10:04:05.123+05:30", "0.53", "2.10", "1.15", "-1.15"]],
              "rows other than the live reading: %r" % rows_of(shown))
        said = panel.stdout.snapshot()
        check(b"Statistics lab/bench1 C1: n 1, min 0.53, max 0.53, avg 0.530, sd 0.000, pp 0.00 V" in said,
              "the retained reading was measured:\n%s" % panel.stdout.dump())
        check(not any(b"refused" in line for line in said), "a message was refused:\n%s" % panel.stdout.dump())
    finally:
        close_all(panel, broker)
        shutil.rmtree(work, ignore_errors=True)


def another_certificates_key_is_refused_at_start():
    """--mqtt-key of another certificate would fail every TLS handshake, for ever: the panel
    and the logger, publishing or subscribing, end at the start with status 2 and one line,
    before any port, file or window."""
    work = tempfile.mkdtemp(prefix="tqr350-subscribe-")
    try:
        make_certificates(work)
        cert, key = os.path.join(work, "bench1.crt"), os.path.join(work, "stranger.key")
        tls = ["--mqtt-ca", os.path.join(work, "ca.crt"), "--mqtt-cert", cert, "--mqtt-key", key]
        url = "mqtts://127.0.0.1/" + PREFIX
        expected = ("Error: Cannot use the key %s: it does not match the certificate %s" % (key, cert)).encode()
        failures = []
        logger = ["--publish", url, "--no-window", "--port", "ttyUSB0"]
        for arguments in (["--subscribe", url], ["--publish", url], logger):
            arguments = arguments + tls + ["--record", os.path.join(work, "rows.csv")]
            result = subprocess.run([env_path("TQR350_PANEL")] + arguments, stdout=subprocess.PIPE,
                                    stderr=subprocess.PIPE, stdin=subprocess.DEVNULL, env=without_display(),
                                    timeout=WAIT)
            said = [line for line in (result.stdout + result.stderr).split(b"\n") if line]
            if (result.returncode != 2 or len(said) != 1 or not said[0].startswith(expected)
                    or os.path.exists(os.path.join(work, "rows.csv"))):
                failures.append("%r: status %d, said %r" % (arguments, result.returncode, said))
        check(not failures, "\n".join(failures))
    finally:
        shutil.rmtree(work, ignore_errors=True)


def subscribe_refuses_what_it_cannot_combine():
    """Refused at start with status 2 and one line, before any window: the prefix --publish
    publishes to, a bad URL, and the options of another source."""
    panel = env_path("TQR350_PANEL")
    cases = [
        (["--subscribe", "mqtt://127.0.0.1/lab/bench1", "--publish", "mqtt://other.lan/lab/bench1"],
         b"Error: --subscribe and --publish name the same prefix lab/bench1: the panel would publish back the"),
        (["--subscribe", "http://127.0.0.1/lab"], b"Error: "),
        (["--subscribe", "mqtt://127.0.0.1/lab/#"], b"Error: "),
        (["--subscribe", "mqtt://127.0.0.1/lab", "--port", "ttyUSB0"],
         b"Error: --subscribe takes its readings from the broker: it takes no --port"),
        (["--subscribe", "mqtt://127.0.0.1/lab", "--replay", "x.csv"],
         b"Error: --subscribe and --replay are two sources of readings: choose one"),
        (["--subscribe", "mqtt://127.0.0.1/lab", "--no-window", "--record", "x.csv"],
         b"Error: --subscribe shows a logger's readings in the window: it takes no --no-window"),
    ]
    for arguments, expected in cases:
        result = subprocess.run([panel] + arguments, stdout=subprocess.PIPE, stderr=subprocess.PIPE,
                                stdin=subprocess.DEVNULL, env=without_display(), timeout=WAIT)
        said = result.stdout + result.stderr
        check(result.returncode == 2, "%r ended with %d:\n%r" % (arguments, result.returncode, said))
        check(said.startswith(expected), "%r said %r" % (arguments, said[:300]))


if __name__ == "__main__":
    CASES = {case.__name__: case for case in (
        logger_readings_reach_the_panel_exactly_and_in_order, killed_logger_and_restarted_broker,
        hostile_payloads_are_refused_and_never_shown, client_certificate_admits_the_panel,
        a_retained_reading_is_not_taken_as_live, another_certificates_key_is_refused_at_start,
        subscribe_refuses_what_it_cannot_combine)}
    sys.exit(run_cases(CASES, sys.argv))
