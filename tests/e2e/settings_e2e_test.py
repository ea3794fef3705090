"""End-to-end runs of the windowless logger from settings files: the demo binary over a
prepared port tree with the simulator behind ttyUSB0, without DISPLAY, its options from TOML
files as the logger service gives them, publishing to Debian's mosquitto on a loopback port.

Usage: settings_e2e_test.py CASE   (the test registration runs each case as its own test)
"""

import os
import shutil
import signal
import sys
import tempfile

from logger_e2e_test import (PORT, PREFIX, READINGS, SIMULATED_VALUES, STATUS, LoggerRun, check_published_as_recorded,
                             close_all, rows_of)
from mqtt_broker import Broker, Subscriber, check_reading_values
from panel_harness import check, run_cases


def write(path, text):
    with open(path, "w", encoding="utf-8") as file:
        file.write(text)
    return path


def logger_records_and_publishes_from_its_settings_file_alone():
    """Nothing on the command line but --no-window and --config: the port, the recording (a
    name with a space), the broker and a limit all come from the file, and the run is as a
    command line's: the same readings recorded and published, "online" then "offline"."""
    broker = Broker()
    folder = tempfile.mkdtemp(prefix="tqr350 settings ")
    subscriber = run = None
    try:
        subscriber = Subscriber(broker.start(), PREFIX + "/#")
        csv = os.path.join(folder, "bench 1.csv")
        settings = write(os.path.join(folder, "bench settings.toml"),
                         '# the bench\nport = "%s"\nrecord = "%s"\npublish = "%s"\nlimit = ["C1=:1.15"]\n'
                         % (PORT, csv, broker.url(PREFIX)))
        run = LoggerRun(["--config", settings], port=None)
        run.stdout.wait_for(("Recording to %s" % csv).encode())
        run.stdout.wait_for(("MQTT: connected to 127.0.0.1:%d" % broker.port).encode())
        for reading in subscriber.wait_for_readings(READINGS, 10):
            check_reading_values(reading, SIMULATED_VALUES)
        run.end_with(signal.SIGTERM)
        broker.wait_for_retained(STATUS, b"offline")
        check(subscriber.payloads(STATUS)[:1] == [b"online"], "no online: %r" % subscriber.payloads(STATUS))
        check_published_as_recorded(subscriber.readings(READINGS), rows_of(csv))
    finally:
        close_all(run, subscriber, broker)
        shutil.rmtree(folder, ignore_errors=True)


def the_port_file_wins_over_the_common_one_and_the_command_line_over_both():
    """The service's two files: the port's record key wins over the common file's; a missing
    port file is passed over; a --record on the command line (the old defaults file's
    options) wins over both. Each run records only where the winner says."""
    run = None
    for given, winner in (("port", "port 1.csv"), ("none", "common.csv"), ("command line", "command line.csv")):
        folder = tempfile.mkdtemp(prefix="tqr350-settings-")
        try:
            common = write(os.path.join(folder, "tqr350.toml"),
                           'record = "%s"\nlimit = ["C2=0.53:2.10"]\n' % os.path.join(folder, "common.csv"))
            port_file = os.path.join(folder, "%s.toml" % PORT)
            if given == "port":
                write(port_file, 'record = "%s"\n' % os.path.join(folder, "port 1.csv"))
            arguments = ["--config-if-present", common, "--config-if-present", port_file]
            if given == "command line":
                arguments += ["--record", os.path.join(folder, "command line.csv")]
            run = LoggerRun(arguments)
            rows_of(os.path.join(folder, winner), 3)
            run.end_with(signal.SIGTERM)
            recordings = sorted(name for name in os.listdir(folder) if name.endswith(".csv"))
            check(recordings == [winner], "%s: recordings %r, expected only %r" % (given, recordings, winner))
        finally:
            close_all(run)
            run = None
            shutil.rmtree(folder, ignore_errors=True)


CASES = {case.__name__: case for case in [logger_records_and_publishes_from_its_settings_file_alone,
                                          the_port_file_wins_over_the_common_one_and_the_command_line_over_both]}

if __name__ == "__main__":
    sys.exit(run_cases(CASES, sys.argv))
