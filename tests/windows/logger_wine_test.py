"""The zip's tqr350.exe as the windowless logger under Wine, publishing to Debian's mosquitto on
a loopback port of this machine (Wine's sockets are the host's).

The instrument driver plays COM5 (see panel_wine_test.py); the broker and the subscriber are
tests/e2e/mqtt_broker.py's, with TQR350_MOSQUITTO_BROKER, TQR350_MOSQUITTO_SUB and
TQR350_MOSQUITTO_PUB from the environment."""

import os
import re
import subprocess
import sys

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "e2e"))
from mqtt_broker import Broker, Subscriber, check_reading_values  # noqa: E402
from panel_harness import WAIT, LineLog, check, stop_process, wait_for_lines  # noqa: E402

PREFIX = "wine/bench1"
# Values whose binary floating-point form is inexact: the JSON must carry them as sent.
VALUES = ["0.53", "2.10", "-1.15", "199.99"]


def logger_publishes_to_a_loopback_broker(folder, wine, instrument, port):
    """tqr350.exe --no-window --port COM5 --publish mqtt://127.0.0.1:PORT/wine/bench1: "online"
    is retained once connected, each reading arrives as JSON with the driver's values, and a
    logger that dies leaves "offline" behind as its last will. mqtts:// without --mqtt-ca is
    refused."""
    # No DISPLAY: the logger needs none.
    environment = {name: value for name, value in os.environ.items() if name != "DISPLAY"}
    # OpenSSL here cannot read the Windows certificate store: mqtts:// without a CA file is
    # refused at start, before the port opens.
    refused = subprocess.run([wine, "tqr350.exe", "--no-window", "--port", port, "--publish", "mqtts://127.0.0.1/x"],
                             cwd=folder, env=environment, stdin=subprocess.DEVNULL, stdout=subprocess.PIPE,
                             stderr=subprocess.STDOUT, timeout=WAIT)
    check(refused.returncode == 2 and b"mqtts:// needs --mqtt-ca FILE here" in refused.stdout
          and b"Serial_win::clear()" not in refused.stdout,
          "mqtts:// without --mqtt-ca: status %s, %r" % (refused.returncode, refused.stdout))

    broker = Broker()
    subscriber = logger = None
    try:
        subscriber = Subscriber(broker.start(), PREFIX + "/#")
        instrument.send(VALUES)
        logger = subprocess.Popen([wine, "tqr350.exe", "--no-window", "--port", port, "--publish",
                                   broker.url(PREFIX)], cwd=folder, env=environment, stdin=subprocess.DEVNULL,
                                  stdout=subprocess.PIPE, stderr=subprocess.PIPE)
        stdout, stderr = LineLog(logger.stdout, "stdout"), LineLog(logger.stderr, "stderr")
        try:
            stdout.wait_for(("MQTT: connected to 127.0.0.1:%d\r" % broker.port).encode())
            stdout.wait_for(("Serial_win::clear() %s port\r" % port).encode())
            readings = subscriber.wait_for_readings(PREFIX + "/readings", 5)
        except Exception:
            print("logger's stdout:\n%s\nstderr:\n%s" % (stdout.dump(), stderr.dump()), file=sys.stderr)
            raise
        for reading in readings[-3:]:  # the first may hold values of the driver's last session
            check_reading_values(reading, [0.53, 2.10, -1.15, 199.99])
        raw = subscriber.payloads(PREFIX + "/readings")[-1]
        check(re.search(rb'"C1":0\.53,"C2":2\.10,"C3":-1\.15,"C4":199\.99,"seq":[1-9][0-9]*}$', raw) is not None,
              "the JSON was %r" % raw)
        check(subscriber.payloads(PREFIX + "/status")[:1] == [b"online"],
              "no online: %r" % subscriber.payloads(PREFIX + "/status"))
        logger.kill()
        logger.wait(WAIT)
        broker.wait_for_retained(PREFIX + "/status", b"offline")
        check(instrument.failure is None, "the instrument driver failed: %s" % instrument.failure)
    finally:
        instrument.send(None)
        stop_process(logger)
        if subscriber:
            subscriber.close()
        broker.close()


def appdata_folder(wine):
    """The host's path of the user's %APPDATA% in the Wine prefix."""
    echoed = subprocess.run([wine, "cmd", "/c", "echo %APPDATA%"], stdin=subprocess.DEVNULL, stdout=subprocess.PIPE,
                            stderr=subprocess.DEVNULL, timeout=WAIT, check=True).stdout.decode().strip()
    check(echoed and "%" not in echoed, "Wine names no APPDATA: %r" % echoed)
    unix = subprocess.run([wine, "winepath", "-u", echoed], stdin=subprocess.DEVNULL, stdout=subprocess.PIPE,
                          stderr=subprocess.DEVNULL, timeout=WAIT, check=True).stdout.decode().strip()
    check(os.path.isabs(unix), "%%APPDATA%% %s has no path here (%r)" % (echoed, unix))
    return unix


def logger_reads_its_settings_from_appdata(folder, wine, instrument, port):
    """tqr350.exe --no-window alone takes the port and the recording (a name with a space)
    from %APPDATA%\\tqr350\\tqr350.toml and records the driver's readings; a wrong key there
    ends the start with status 2 and one line naming the file and the line."""
    environment = {name: value for name, value in os.environ.items() if name != "DISPLAY"}
    settings_folder = os.path.join(appdata_folder(wine), "tqr350")
    settings = os.path.join(settings_folder, "tqr350.toml")
    csv = os.path.join(folder, "from settings.csv")
    os.makedirs(settings_folder, exist_ok=True)
    logger = None
    try:
        with open(settings, "w", encoding="utf-8") as file:
            file.write("# the bench\nport = '%s'\n\nrecrod = 'from settings.csv'\n" % port)
        refused = subprocess.run([wine, "tqr350.exe", "--no-window"], cwd=folder, env=environment,
                                 stdin=subprocess.DEVNULL, stdout=subprocess.PIPE, stderr=subprocess.STDOUT,
                                 timeout=WAIT)
        check(refused.returncode == 2 and re.search(rb"^Error: C:\\.*\\tqr350\\tqr350\.toml:4: unknown key 'recrod'",
                                                    refused.stdout, re.M) is not None,
              "a wrong key: status %s, %r" % (refused.returncode, refused.stdout))

        with open(settings, "w", encoding="utf-8") as file:
            file.write("port = '%s'\nrecord = 'from settings.csv'\nlimit = ['C1=:1.15']\n" % port)
        instrument.send(VALUES)
        logger = subprocess.Popen([wine, "tqr350.exe", "--no-window"], cwd=folder, env=environment,
                                  stdin=subprocess.DEVNULL, stdout=subprocess.PIPE, stderr=subprocess.PIPE)
        stdout, stderr = LineLog(logger.stdout, "stdout"), LineLog(logger.stderr, "stderr")
        try:
            stdout.wait_for(b"Recording to from settings.csv\r")
            rows = [row.rstrip(b"\r") for row in wait_for_lines("3 rows in %s" % csv, csv, 4, start=b"")]
        except Exception:
            print("logger's stdout:\n%s\nstderr:\n%s" % (stdout.dump(), stderr.dump()), file=sys.stderr)
            raise
        check(rows[0] == b"time,C1,C2,C3,C4" and rows[-1].decode().split(",")[1:] == VALUES,
              "the recording's first and last rows were %r, %r" % (rows[0], rows[-1]))
        check(instrument.failure is None, "the instrument driver failed: %s" % instrument.failure)
    finally:
        instrument.send(None)
        stop_process(logger)
        for path in (settings, csv):
            if os.path.exists(path):
                os.remove(path)
