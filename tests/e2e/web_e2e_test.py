"""End-to-end runs of the web view (--web): Debian's Chromium loads the page of the logger and
of the panel behind the simulator; the JSON and the event stream against the recording; the
refusals; many viewers, some of which never read.

Usage: web_e2e_test.py CASE   (the test registration runs each case as its own test)
"""

import base64
import datetime
import http.client
import json
import os
import selectors
import signal
import socket
import subprocess
import sys
import tempfile
import time

from logger_e2e_test import PORT, LoggerRun, close_all, rows_of
from mqtt_broker import free_loopback_port
from panel_harness import DISCONNECT_KEY, WAIT, PanelRun, Simulator, TestFailure, check, env_path, hang_up_for_good, run_cases, wait_until
from web_browser import Browser

VALUES = "0.53,2.10,-1.15,1.15"
READOUT = {"C1": " 0.530", "C2": " 2.100", "C3": "-1.150", "C4": " 1.150"}
SENT = {"C1": "0.53", "C2": "2.10", "C3": "-1.15", "C4": "1.15"}


def request(port, path, host=None, headers=None, method="GET", address="127.0.0.1"):
    """(status, headers, body) of one request; host: the Host header (default: 127.0.0.1:port)."""
    connection = http.client.HTTPConnection(address, port, timeout=WAIT)
    try:
        connection.putrequest(method, path, skip_host=True)
        connection.putheader("Host", host if host is not None else "127.0.0.1:%d" % port)
        for name, value in (headers or {}).items():
            connection.putheader(name, value)
        connection.endheaders()
        answer = connection.getresponse()
        return answer.status, dict(answer.getheaders()), answer.read()
    finally:
        connection.close()


def state_of(port):
    try:
        status, _, body = request(port, "/api/state")
    except OSError:
        return None
    return json.loads(body) if status == 200 else None


def epoch_milliseconds(iso_time):
    moment = datetime.datetime.fromisoformat(iso_time)
    return (moment - datetime.datetime(1970, 1, 1, tzinfo=datetime.timezone.utc)) // datetime.timedelta(milliseconds=1)


def page_shows(browser, texts):
    return all(browser.text(selector) == text for selector, text in texts.items())


def wait_for_page(browser, what, texts, timeout=WAIT):
    try:
        wait_until(what, lambda: page_shows(browser, texts), timeout=timeout)
    except TestFailure as failure:
        raise TestFailure("%s: the page shows %r" % (failure, {selector: browser.text(selector) for selector in texts}))


def trend_drawn(browser):
    """Whether the canvas holds lines in the channels' colours (not only its grid)."""
    return browser.script("""
        const c = document.getElementById('trend');
        const d = c.getContext('2d').getImageData(0, 0, c.width, c.height).data;
        let lit = 0;
        for (let i = 0; i < d.length; i += 4) if (d[i] > 200 && d[i + 2] < 120) ++lit;  // C1's yellow
        return lit;""") > 20


def check_readings_shown(browser):
    readout = {"#%s .value" % channel: text for channel, text in READOUT.items()}
    wait_for_page(browser, "the readout of the values sent", readout)
    # The statistics table: min and max are the values sent, exactly.
    rows = browser.script(
        "return [...document.querySelectorAll('#statistics tr')].map(r => [...r.children].map(c => c.textContent));")
    for row, channel in zip(rows, SENT):
        check(row[0] == channel and row[2] == SENT[channel] and row[3] == SENT[channel], "statistics row %r" % row)
    wait_until("the trend drawn", lambda: trend_drawn(browser))


def logger_page_follows_the_readings_the_link_and_a_restart():
    """The logger's page shows the values sent, the trend, HI on C2 above its limit, the link
    lost and back, and, after the logger's restart, the new run by itself."""
    web = free_loopback_port()
    run = browser = None
    try:
        run = LoggerRun(["--web", str(web), "--limit", "C2=:2.00"], start=VALUES)
        browser = Browser()
        wait_until("the page", lambda: state_of(web))
        browser.open("http://127.0.0.1:%d/" % web)
        try:
            check_readings_shown(browser)
        except TestFailure as failure:
            raise TestFailure("%s; /api/state %r; logger stdout:\n%s\nstderr:\n%s" % (
                failure, state_of(web), run.stdout.dump(), run.stderr.dump()))
        wait_for_page(browser, "HI on C2 and the link", {"#C2 .place": "HI", "#C1 .place": "", "#link": PORT + " LINK"})

        hang_up_for_good(run.simulator, run.port_root, PORT)
        run.stdout.wait_for(b"Waiting for " + PORT.encode())
        wait_for_page(browser, "the port waited for", {"#link": "waiting for " + PORT, "#C1 .value": "--.---"})
        run.simulator.close()
        run.simulator = Simulator(env_path("TQR350_SIMULATOR"), VALUES, run.environment)
        run.plug_in()
        try:
            wait_for_page(browser, "the port back", {"#link": PORT + " LINK", "#C3 .value": READOUT["C3"]})
        except TestFailure as failure:
            raise TestFailure("%s; the page shows %r, %r; logger stdout:\n%s" % (
                failure, browser.text("#link"), browser.text("#C3 .value"), run.stdout.dump()))

        # A restart with a wider band: the page comes back to the new run without a reload.
        shown = int(browser.text("#readings"))
        run.logger.send_signal(signal.SIGTERM)
        check(run.logger.wait(WAIT) == 0, "the logger did not end")
        wait_until("the page to see the restart", lambda: browser.text("#stale") == "(reconnecting)")
        run.logger = subprocess.Popen(
            [env_path("TQR350_DEMO"), os.path.join(run.port_root, "sys"), os.path.join(run.port_root, "dev"),
             "--no-window", "--port", PORT, "--web", str(web), "--limit", "C2=:3.00"],
            cwd=run.work, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL, stdin=subprocess.DEVNULL,
            env=run.environment)
        wait_for_page(browser, "the new run", {"#C2 .place": "", "#stale": "", "#C2 .value": READOUT["C2"]})
        wait_until("the new run's count", lambda: int(browser.text("#readings")) < shown)
    finally:
        close_all(browser, run)


def panel_page_shows_the_simulated_readings():
    """The panel behind the simulator serves the same page; its DISCONNECT while it waits for
    the lost port shows the link closed."""
    web = free_loopback_port()
    run = browser = None
    try:
        run = PanelRun(VALUES, ["--port", PORT, "--web", "127.0.0.1:%d" % web])
        browser = Browser(width=420, height=900)  # a phone's width
        wait_until("the page", lambda: state_of(web))
        browser.open("http://localhost:%d/" % web)
        check_readings_shown(browser)
        check(browser.text("#link") == PORT + " LINK", "link: %r" % browser.text("#link"))

        hang_up_for_good(run.simulator, run.port_root, PORT)
        run.stdout.wait_for(b"Waiting for " + PORT.encode())
        wait_for_page(browser, "the port waited for", {"#link": "waiting for " + PORT})
        run.click(DISCONNECT_KEY)
        run.stdout.wait_for(b"Stopped waiting for " + PORT.encode())
        wait_for_page(browser, "the wait ended", {"#link": PORT + " closed", "#C1 .value": "--.---"})
    finally:
        close_all(browser, run)


def read_events(port, count):
    """The first count events of /events as (type, JSON)."""
    with socket.create_connection(("127.0.0.1", port), timeout=WAIT) as stream:
        stream.sendall(b"GET /events HTTP/1.1\r\nHost: localhost:%d\r\n\r\n" % port)
        data = b""
        while data.count(b"\ndata: ") < count:
            chunk = stream.recv(65536)
            check(chunk, "the event stream ended")
            data += chunk
    return parse_events(data)[:count]


def parse_events(data):
    events = []
    for part in data.split(b"\nevent: ")[1:]:
        lines = part.split(b"\n")
        if len(lines) > 1 and lines[1].startswith(b"data: "):
            try:
                events.append((lines[0].decode(), json.loads(lines[1][6:])))
            except ValueError:
                pass  # cut by the end of what was read
    return events


def volts_of(state):
    return [channel["volts"] for channel in state["channels"]]


def api_answers_as_recorded():
    """/api/state, the events and /api/trend carry the recorded readings as exact texts."""
    web = free_loopback_port()
    csv = os.path.join(tempfile.mkdtemp(prefix="tqr350-web-"), "readings.csv")
    run = None
    try:
        run = LoggerRun(["--web", str(web), "--record", csv, "--limit", "C1=0.50:0.60"], start=VALUES, rate=50)
        wait_until("a reading on the page", lambda: (state_of(web) or {}).get("time"))
        events = [state for kind, state in read_events(web, 40) if kind == "reading"]
        state = state_of(web)
        status, headers, body = request(web, "/api/trend?window=600")
        check(status == 200 and headers.get("Content-Type") == "application/json", "trend: %s %r" % (status, headers))
        trend = json.loads(body)
        rows = rows_of(csv, 1)
        recorded = {epoch_milliseconds(row[0]): row[1:] for row in rows_of(csv, len(rows) + 40)}
        for shown in events + [state]:
            check(volts_of(shown) == list(SENT.values()), "values %r" % volts_of(shown))
            check(int(shown["time"]) in recorded, "time %s not recorded" % shown["time"])
            check(recorded[int(shown["time"])] == volts_of(shown), "row %r" % recorded[int(shown["time"])])
        numbers = [event["event"] for event in events]
        check(numbers == sorted(set(numbers)), "events out of order: %r" % numbers)
        times = [int(event["time"]) for event in events]
        check(times == sorted(times) and len(times) > 30, "times %r" % times)
        for column in trend["spans"]:
            for span, channel in zip(column[1:], SENT):
                check(span is None or span[:4] == [SENT[channel]] * 4, "trend column %r" % column)
        check(trend["window"] == 600 and trend["spans"], "trend %r" % trend)
        c1 = state["channels"][0]
        check(c1["limit"] == {"low": "0.50", "high": "0.60", "text": "0.50..0.60"} and c1["place"] == "",
              "C1 %r" % c1)
        check(c1["statistics"]["min"] == "0.53" and c1["statistics"]["avg"] == "0.530", "C1 %r" % c1)
        check(request(web, "/api/trend?window=7")[0] == 400, "window=7 answered")
    finally:
        close_all(run)


def refusals_keep_the_page_to_its_viewers():
    """Another site's Host on loopback, a non-loopback address without a password, a wrong
    password, a path outside the page, a method that would change something: all refused."""
    web = free_loopback_port()
    folder = tempfile.mkdtemp(prefix="tqr350-web-")
    password = os.path.join(folder, "password")
    with open(password, "w") as file:
        file.write("2.10 s3cret\n")
    run = None
    try:
        result = subprocess.run([env_path("TQR350_PANEL"), "--no-window", "--port", PORT, "--web", "0.0.0.0:%d" % web],
                                stdout=subprocess.PIPE, stderr=subprocess.PIPE, timeout=WAIT, env=dict(os.environ, DISPLAY=""))
        expected = b"Error: --web 0.0.0.0:%d is reachable from other machines: it needs --web-password-file FILE" % web
        check(result.returncode == 2 and expected in result.stdout, "status %s, %r" % (result.returncode, result.stdout))

        run = LoggerRun(["--web", "0.0.0.0:%d" % web, "--web-password-file", password], start=VALUES)
        run.stdout.wait_for(b"Web view at http://0.0.0.0:%d/ (without TLS: the password and the readings cross the network in clear)" % web)
        good = {"Authorization": "Basic " + base64.b64encode(b"anyone:2.10 s3cret").decode()}
        wait_until("the page", lambda: request(web, "/api/state", headers=good)[0] == 200)
        for headers in ({}, {"Authorization": "Basic " + base64.b64encode(b"anyone:2.10 s3creT").decode()}):
            status, answer, _ = request(web, "/api/state", headers=headers)
            check(status == 401 and "WWW-Authenticate" in answer, "%r: %s" % (headers, status))
        status, headers, page = request(web, "/", headers=good)
        check(status == 200 and b"<script src=\"/panel.js\"" in page and b"<script>" not in page, "page: %s" % status)
        check(headers.get("X-Content-Type-Options") == "nosniff" and
              "default-src 'self'" in headers.get("Content-Security-Policy", "") and
              "unsafe-inline" not in headers["Content-Security-Policy"], "headers %r" % headers)
        for path in ("/../../etc/passwd", "/etc/passwd", "/api/", "/panel.js/..%2f..%2fetc%2fpasswd", "/index.html"):
            status, _, body = request(web, path, headers=good)
            check(status == 404 and b"root:" not in body, "%s answered %s" % (path, status))
        for method in ("POST", "PUT", "DELETE"):
            check(request(web, "/api/state", headers=good, method=method)[0] in (400, 404, 405), method)
        run.close()
        run = None

        run = LoggerRun(["--web", str(web)], start=VALUES)
        wait_until("the page", lambda: state_of(web))
        for host in ("evil.example:%d" % web, "localhost.evil.example:%d" % web, "127.0.0.1:1", ""):
            status, _, body = request(web, "/api/state", host=host)
            check(status == 421 and b"channels" not in body, "Host %r answered %s" % (host, status))
        for host in ("localhost:%d" % web, "[::1]:%d" % web):
            check(request(web, "/api/state", host=host)[0] == 200, "Host %r refused" % host)
        check(run.stdout.count(b"without TLS") == 0, "stdout:\n%s" % run.stdout.dump())
    finally:
        close_all(run)


def https_serves_with_its_certificate():
    """--web-cert and --web-key serve HTTPS, without the warning; a key that is not the
    certificate's is one error line and exit status 2."""
    import ssl
    web = free_loopback_port()
    folder = tempfile.mkdtemp(prefix="tqr350-web-")
    cert, key, other = (os.path.join(folder, name) for name in ("cert.pem", "key.pem", "other.pem"))
    for key_file, cert_file in ((key, cert), (other, None)):
        command = ["openssl", "req", "-x509", "-newkey", "rsa:2048", "-nodes", "-keyout", key_file, "-days", "2",
                   "-subj", "/CN=localhost"] + (["-out", cert_file] if cert_file else ["-out", os.devnull])
        subprocess.run(command, check=True, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL, timeout=WAIT)
    result = subprocess.run([env_path("TQR350_PANEL"), "--no-window", "--port", PORT, "--web", str(web),
                             "--web-cert", cert, "--web-key", other], stdout=subprocess.PIPE, stderr=subprocess.PIPE,
                            timeout=WAIT, env=dict(os.environ, DISPLAY=""))
    check(result.returncode == 2 and b"Error: Cannot serve the web view over HTTPS: the certificate " in result.stdout,
          "status %s, %r" % (result.returncode, result.stdout))
    run = None
    try:
        run = LoggerRun(["--web", str(web), "--web-cert", cert, "--web-key", key], start=VALUES)
        run.stdout.wait_for(b"Web view at https://127.0.0.1:%d/" % web)
        context = ssl.create_default_context(cafile=cert)
        context.check_hostname = False

        def state():
            connection = http.client.HTTPSConnection("127.0.0.1", web, timeout=WAIT, context=context)
            try:
                connection.request("GET", "/api/state", headers={"Host": "localhost:%d" % web})
                answer = connection.getresponse()
                return json.loads(answer.read()) if answer.status == 200 else None
            except OSError:
                return None
            finally:
                connection.close()
        shown = wait_until("the state over HTTPS", lambda: (state() or {}).get("time") and state())
        check(volts_of(shown) == list(SENT.values()), "values %r" % volts_of(shown))
    finally:
        close_all(run)


def many_viewers_never_stall_the_readings():
    """200 viewers at 100 readings a second, 20 of which never read: every reading is still
    recorded, and each reader has every event, in order."""
    web = free_loopback_port()
    csv = os.path.join(tempfile.mkdtemp(prefix="tqr350-web-"), "readings.csv")
    run = None
    streams = []
    try:
        run = LoggerRun(["--web", str(web), "--record", csv], start=VALUES, rate=100)
        wait_until("a reading on the page", lambda: (state_of(web) or {}).get("time"))
        selector = selectors.DefaultSelector()
        received = {}
        for i in range(200):
            stream = socket.socket()
            if i < 20:
                stream.setsockopt(socket.SOL_SOCKET, socket.SO_RCVBUF, 4096)  # and never read
            stream.connect(("127.0.0.1", web))
            stream.sendall(b"GET /events HTTP/1.1\r\nHost: 127.0.0.1:%d\r\n\r\n" % web)
            streams.append(stream)
            if i >= 20:
                stream.setblocking(False)
                selector.register(stream, selectors.EVENT_READ, i)
                received[i] = []
        # Until every reader has 300 readings (a few seconds at 100 a second).
        waiting = set(received)
        end = time.monotonic() + WAIT
        while waiting and time.monotonic() < end:
            for key, _ in selector.select(timeout=0.5):
                try:
                    chunk = key.fileobj.recv(1 << 20)
                except BlockingIOError:
                    continue
                received[key.data].append(chunk)
                if key.data in waiting and b"".join(received[key.data]).count(b"event: reading\n") >= 300:
                    waiting.discard(key.data)
        check(not waiting, "%d readers had fewer than 300 events" % len(waiting))
        selector.close()
        run.logger.send_signal(signal.SIGTERM)
        check(run.logger.wait(WAIT) == 0, "the logger did not end")
        run.stdout.wait_closed()
        check(not any(b"dropped" in line.lower() for line in run.stdout.snapshot()), run.stdout.dump())
        recorded = [(epoch_milliseconds(row[0]), row[1:]) for row in rows_of(csv, 300)]
        recorded_times = [t for t, _ in recorded]
        check(len(recorded) >= 300, "%d rows" % len(recorded))
        for viewer, chunks in received.items():
            events = [state for kind, state in parse_events(b"".join(chunks)) if kind == "reading"]
            check(len(events) >= 300, "viewer %d had %d events" % (viewer, len(events)))
            times = [int(event["time"]) for event in events]
            # Readings of one read share their millisecond: any start among them may be the first.
            starts = [i for i, t in enumerate(recorded_times) if t == times[0]]
            check(any(times == recorded_times[i:i + len(times)] for i in starts),
                  "viewer %d: events not the recording's rows in order" % viewer)
            numbers = [event["event"] for event in events]
            check(numbers == list(range(numbers[0], numbers[0] + len(numbers))), "viewer %d's numbers" % viewer)
    finally:
        for stream in streams:
            stream.close()
        close_all(run)


if __name__ == "__main__":
    sys.exit(run_cases({case.__name__: case for case in [
        logger_page_follows_the_readings_the_link_and_a_restart, panel_page_shows_the_simulated_readings,
        api_answers_as_recorded, refusals_keep_the_page_to_its_viewers, https_serves_with_its_certificate,
        many_viewers_never_stall_the_readings]},
        sys.argv))
