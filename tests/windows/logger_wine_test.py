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
from panel_harness import WAIT, LineLog, check, stop_process  # noqa: E402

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
