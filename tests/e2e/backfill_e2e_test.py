"""End-to-end runs of the windowless replay (--no-window --replay FILE), a backfill of a
recording into Debian's InfluxDB and mosquitto on loopback: every row arrives, with --speed and
without, from a file named with the line protocol's special bytes and from a spreadsheet's
save; and a database that cannot be reached ends it with exit status 1 and the lines that say
what was not written.

Usage: backfill_e2e_test.py CASE   (the test registration runs each case as its own test)
"""

import json
import os
import shutil
import subprocess
import sys
import tempfile
import urllib.parse

from lab_servers import InfluxDB, http_post
from mqtt_broker import Broker, Subscriber, free_loopback_port
from panel_harness import TestFailure, check, env_path, run_cases
from replay_e2e_test import write_rows

ROWS = 20000
# A backfill runs as fast as the outlets take the rows: a few seconds for these, minutes at most.
RUN_WAIT = 300


def values(i):
    return "%d.%02d,2.10,1.15,-0.53" % divmod(i % 1000, 100)


def backfill(arguments):
    result = subprocess.run([env_path("TQR350_PANEL"), "--no-window"] + arguments, stdout=subprocess.PIPE,
                            stderr=subprocess.STDOUT, stdin=subprocess.DEVNULL, timeout=RUN_WAIT)
    return result.returncode, result.stdout.decode(errors="replace")


def spreadsheet_copy(path, copy):
    """The recording as a spreadsheet saves it: a byte order mark, CRLF, an empty last line."""
    with open(path, "rb") as stream:
        rows = stream.read().split(b"\n")[:-1]
    with open(copy, "wb") as out:
        out.write(b"\xef\xbb\xbf" + b"\r\n".join(rows) + b"\r\n\r\n")


def points_of(database, port):
    """The C1 values InfluxDB holds for the tag port, in time order."""
    status, body = http_post(database.base() + "/query", {
        "db": database.database, "q": "SELECT C1 FROM tqr350 WHERE port = '%s'" % port.replace("\\", "\\\\")
        .replace("'", "\\'")})
    series = json.loads(body)["results"][0].get("series", [])
    return [row[1] for row in series[0]["values"]] if series else []


def tag_values(database):
    status, body = http_post(database.base() + "/query", {
        "db": database.database, "q": 'SHOW TAG VALUES FROM tqr350 WITH KEY = "port"'})
    series = json.loads(body)["results"][0].get("series", [])
    return sorted(value for _, value in series[0]["values"]) if series else []


def every_row_reaches_the_database_and_the_broker():
    """20,000 rows at --speed 1000 and as fast as the outlets take them: all of them in
    InfluxDB (under the file's name as its tag, exactly) and on the broker, in order, exit 0."""
    work = tempfile.mkdtemp(prefix="tqr350-backfill-")
    database = broker = None
    subscribers = []
    try:
        database = InfluxDB().start()
        # The broker's own queue for a subscriber (1000 by default) would drop messages for a
        # subscriber slower than the backfill, on a busy machine: no bound here.
        broker = Broker("max_queued_messages 0\n").start()
        recorded = os.path.join(work, 'q"b\\x.csv')
        write_rows(recorded, ROWS, 10, values)
        spreadsheet = os.path.join(work, "sheet.csv")
        spreadsheet_copy(recorded, spreadsheet)
        expected_c1 = [float(values(i).split(",")[0]) for i in range(ROWS)]
        for path, speed, prefix in ((recorded, ["--speed", "1000"], "lab1"), (spreadsheet, [], "lab2")):
            name = os.path.basename(path)
            subscriber = Subscriber(broker, prefix + "/readings")
            subscribers.append(subscriber)
            status, said = backfill(["--replay", path, "--influx", database.write_url(),
                                     "--publish", broker.url(prefix)] + speed)
            check(status == 0, "%s: exit status %d:\n%s" % (name, status, said))
            check("Replay of %s: all %d readings delivered" % (name, ROWS) in said, "%s said:\n%s" % (name, said))
            check("Replay of %s ended: %d readings, 0 rows skipped" % (name, ROWS) in said, said)
            check("dropped" not in said and "not written" not in said and "not delivered" not in said, said)
            held = points_of(database, name)
            check(held == expected_c1, "%s: InfluxDB holds %d points, not the %d rows in order"
                  % (name, len(held), ROWS))
            readings = subscriber.wait_for_readings(prefix + "/readings", ROWS)
            check([reading["seq"] for reading in readings] == list(range(1, ROWS + 1)),
                  "%s: the broker delivered %d readings, not seq 1 to %d" % (name, len(readings), ROWS))
            check([reading["C1"] for reading in readings] == expected_c1, "%s: other values on the broker" % name)
        check(tag_values(database) == sorted(['q"b\\x.csv', "sheet.csv"]), "tags: %r" % tag_values(database))
    finally:
        for subscriber in subscribers:
            subscriber.close()
        for server in (database, broker):
            if server:
                server.close()
        shutil.rmtree(work, ignore_errors=True)


def an_unreachable_database_ends_with_what_was_not_written():
    """Nothing listens at the database's address: the backfill ends, exit 1, and its lines
    count every row as dropped while the database was away or not written."""
    work = tempfile.mkdtemp(prefix="tqr350-backfill-")
    try:
        recorded = os.path.join(work, "old.csv")
        write_rows(recorded, ROWS, 10, values)
        url = "http://127.0.0.1:%d/write?db=lab" % free_loopback_port()
        status, said = backfill(["--replay", recorded, "--influx", url])
        check(status == 1, "exit status %d:\n%s" % (status, said))
        lost = 0
        for line in said.splitlines():
            words = line.split()
            if line.startswith("InfluxDB: ") and ("dropped while the database was away" in line or
                                                  "not written: the database was away" in line):
                lost += int(words[1])
        check(lost == ROWS, "the lines count %d rows lost, not %d:\n%s" % (lost, ROWS, said))
        check("slower than they came" not in said, said)
        check(said.rstrip().splitlines()[-1] == "Replay of old.csv: %d readings played, not all delivered (said above)"
              % ROWS, said)
    finally:
        shutil.rmtree(work, ignore_errors=True)


CASES = {case.__name__: case for case in [
    every_row_reaches_the_database_and_the_broker, an_unreachable_database_ends_with_what_was_not_written]}

if __name__ == "__main__":
    sys.exit(run_cases(CASES, sys.argv))
