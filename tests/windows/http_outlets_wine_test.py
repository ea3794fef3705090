"""The zip's tqr350.exe as the windowless logger under Wine with the outlets that speak HTTP, on
loopback ports of this machine (Wine's sockets are the host's): its /metrics scraped here, its
line protocol taken by a small write endpoint that this test runs, a metrics port already
taken refused at start, and an https:// database whose certificate no CA of the Windows
certificate store signed not written to.

The instrument driver plays COM5 (see panel_wine_test.py)."""

import http.server
import os
import re
import shutil
import socket
import ssl
import subprocess
import sys
import tempfile
import threading
import urllib.parse
import urllib.request

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "e2e"))
from mqtt_broker import free_loopback_port  # noqa: E402
from panel_harness import WAIT, LineLog, check, stop_process, wait_until  # noqa: E402

# Values whose binary floating-point form is inexact: both outlets must carry them as sent.
VALUES = ["0.53", "2.10", "-1.15", "1.15"]
POINT = re.compile(rb"tqr350,port=COM5 C1=0\.53,C2=2\.10,C3=-1\.15,C4=1\.15 [0-9]{16}")


class WriteEndpoint:
    """A database's write endpoint on a loopback port: keeps each POST's query and body lines,
    answers 204. With tls, it serves a self-signed certificate of 127.0.0.1 made by openssl."""

    def __init__(self, tls=False):
        self.lock = threading.Lock()
        self.queries, self.lines = [], []
        self.folder = tempfile.mkdtemp(prefix="tqr350-wine-influx-")
        endpoint = self

        class Handler(http.server.BaseHTTPRequestHandler):
            protocol_version = "HTTP/1.1"  # the logger keeps its connection

            def do_POST(self):
                body = self.rfile.read(int(self.headers.get("Content-Length", "0")))
                with endpoint.lock:
                    endpoint.queries.append(urllib.parse.urlsplit(self.path))
                    endpoint.lines.extend(line for line in body.split(b"\n") if line)
                self.send_response(204)
                self.send_header("Content-Length", "0")
                self.end_headers()

            def log_message(self, *_):
                pass

        class Server(http.server.ThreadingHTTPServer):
            daemon_threads = True

            def handle_error(self, *_):
                pass  # a refused handshake is what the TLS case expects

        self.server = Server(("127.0.0.1", 0), Handler)
        self.port = self.server.server_address[1]
        if tls:
            key, certificate = os.path.join(self.folder, "key.pem"), os.path.join(self.folder, "cert.pem")
            subprocess.run(["openssl", "req", "-x509", "-newkey", "ec", "-pkeyopt", "ec_paramgen_curve:prime256v1",
                            "-nodes", "-days", "1", "-subj", "/CN=127.0.0.1", "-addext", "subjectAltName=IP:127.0.0.1",
                            "-keyout", key, "-out", certificate], stdout=subprocess.DEVNULL,
                           stderr=subprocess.DEVNULL, timeout=WAIT, check=True)
            context = ssl.SSLContext(ssl.PROTOCOL_TLS_SERVER)
            context.load_cert_chain(certificate, key)
            self.server.socket = context.wrap_socket(self.server.socket, server_side=True,
                                                     do_handshake_on_connect=False)
        self.thread = threading.Thread(target=self.server.serve_forever, daemon=True)
        self.thread.start()

    def url(self, scheme="http"):
        return "%s://127.0.0.1:%d/write?db=lab" % (scheme, self.port)

    def taken(self):
        with self.lock:
            return list(self.queries), list(self.lines)

    def close(self):
        self.server.shutdown()
        self.server.server_close()
        shutil.rmtree(self.folder, ignore_errors=True)


def without_display():
    return {name: value for name, value in os.environ.items() if name != "DISPLAY"}  # the logger needs none


def start_logger(folder, wine, arguments):
    logger = subprocess.Popen([wine, "tqr350.exe", "--no-window"] + arguments, cwd=folder, env=without_display(),
                              stdin=subprocess.DEVNULL, stdout=subprocess.PIPE, stderr=subprocess.PIPE)
    return logger, LineLog(logger.stdout, "stdout"), LineLog(logger.stderr, "stderr")


def run_logger(folder, wine, arguments):
    """A logger run that is expected to end by itself, with its output in one stream."""
    return subprocess.run([wine, "tqr350.exe", "--no-window"] + arguments, cwd=folder, env=without_display(),
                          stdin=subprocess.DEVNULL, stdout=subprocess.PIPE, stderr=subprocess.STDOUT, timeout=WAIT)


def scraped_channels(metrics_port):
    """The channel samples of one scrape of /metrics, as their texts by channel, with the
    page's content type and its port_open sample."""
    with urllib.request.urlopen("http://127.0.0.1:%d/metrics" % metrics_port, timeout=5) as answer:
        page, kind = answer.read().decode(), answer.headers.get("Content-Type")
    channels = dict(re.findall(r'^tqr350_channel_volts\{port="COM5",channel="(C[1-4])"\} (\S+)$', page, re.M))
    port_open = re.findall(r'^tqr350_port_open\{port="COM5"\} (\S+)$', page, re.M)
    return channels, kind, port_open


def scrape_with_values(metrics_port):
    """A scrape whose channels are the driver's values as sent, else None."""
    try:
        scrape = scraped_channels(metrics_port)
    except OSError:
        return None
    return scrape if scrape[0] == dict(zip(["C1", "C2", "C3", "C4"], VALUES)) else None


def logger_serves_metrics_and_writes_line_protocol(folder, wine, instrument, port):
    """tqr350.exe --no-window --port COM5 --metrics 127.0.0.1:P --influx http://127.0.0.1:Q/write?db=lab:
    a scrape shows the driver's values as sent and the port open; the endpoint takes points of
    those values at microsecond times with precision=u; a second logger cannot take the port."""
    endpoint = WriteEndpoint()
    metrics_port = free_loopback_port()
    logger = stdout = stderr = None
    try:
        instrument.send(VALUES)
        logger, stdout, stderr = start_logger(folder, wine, ["--port", port, "--metrics",
                                                             "127.0.0.1:%d" % metrics_port, "--influx", endpoint.url()])
        try:
            stdout.wait_for(("Serial_win::clear() %s port\r" % port).encode())
            _, kind, port_open = wait_until("a scrape with the driver's values",
                                            lambda: scrape_with_values(metrics_port))
            stdout.wait_for(("InfluxDB: writing to 127.0.0.1:%d\r" % endpoint.port).encode())
            wait_until("points of the driver's values", lambda: len([
                line for line in endpoint.taken()[1] if POINT.fullmatch(line)]) >= 3)
        except Exception:
            print("logger's stdout:\n%s\nstderr:\n%s" % (stdout.dump(), stderr.dump()), file=sys.stderr)
            raise
        # A second logger on the same metrics port is refused: the first holds it exclusively.
        second = run_logger(folder, wine, ["--port", "COM9", "--metrics", "127.0.0.1:%d" % metrics_port])
        check(second.returncode == 2 and second.stdout.splitlines() ==
              [b"Error: Cannot serve metrics on 127.0.0.1:%d: Address already in use" % metrics_port],
              "a second logger on the metrics port: status %s, %r" % (second.returncode, second.stdout))
        check(kind == "text/plain; version=0.0.4; charset=utf-8", "the page's content type was %r" % kind)
        check(port_open == ["1"], "tqr350_port_open: %r" % port_open)
        queries, lines = endpoint.taken()
        check(all(query.path == "/write" and urllib.parse.parse_qs(query.query) == {"db": ["lab"], "precision": ["u"]}
                  for query in queries), "the writes went to %r" % queries)
        check(all(line.startswith(b"tqr350,port=COM5 ") for line in lines), "points: %r" % lines[:5])
        check(instrument.failure is None, "the instrument driver failed: %s" % instrument.failure)
    finally:
        instrument.send(None)
        stop_process(logger)
        endpoint.close()


def metrics_port_taken_and_https_certificate_refused(folder, wine, instrument, port):
    """A metrics port where something listens already ends the start with status 2 and the
    system's reason, worded as on Linux; an https:// database with a self-signed certificate
    is not written to, and the console says why."""
    with socket.socket() as taken:
        taken.bind(("127.0.0.1", 0))
        taken.listen()
        where = "127.0.0.1:%d" % taken.getsockname()[1]
        refused = run_logger(folder, wine, ["--port", port, "--metrics", where])
    check(refused.returncode == 2 and refused.stdout.splitlines() ==
          [("Error: Cannot serve metrics on %s: Address already in use" % where).encode()],
          "a taken metrics port: status %s, %r" % (refused.returncode, refused.stdout))

    endpoint = WriteEndpoint(tls=True)
    logger = stdout = None
    try:
        instrument.send(VALUES)  # a reading to write
        logger, stdout, _ = start_logger(folder, wine, ["--port", port, "--influx", endpoint.url("https")])
        stdout.wait_for(("InfluxDB: cannot write to 127.0.0.1:%d: its certificate was not accepted; retrying\r"
                         % endpoint.port).encode())
        check(endpoint.taken() == ([], []), "the endpoint took %r" % (endpoint.taken(),))
    finally:
        instrument.send(None)
        stop_process(logger)
        endpoint.close()
