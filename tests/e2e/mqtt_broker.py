"""Debian's mosquitto broker for the end-to-end tests: on a free loopback port with a config of
its own, and subscribers run as mosquitto_sub. Paths from the environment: TQR350_MOSQUITTO_BROKER,
TQR350_MOSQUITTO_SUB, TQR350_MOSQUITTO_PUB."""

import json
import os
import pwd
import socket
import subprocess
import tempfile

from panel_harness import WAIT, LineLog, TestFailure, env_path, stop_process, wait_until


def free_loopback_port():
    with socket.socket(socket.AF_INET, socket.SOCK_STREAM) as probe:
        probe.bind(("127.0.0.1", 0))
        return probe.getsockname()[1]


def accepts_connections(port):
    try:
        with socket.create_connection(("127.0.0.1", port), timeout=1):
            return True
    except OSError:
        return False


class Broker:
    """One mosquitto; start() may come late, stop() and start() again keep the port."""

    def __init__(self, listener_settings="", settings=""):
        """listener_settings: further lines for the listener (TLS, say); settings: further lines
        for the broker as a whole."""
        self.folder = tempfile.mkdtemp(prefix="tqr350-broker-")
        self.port = free_loopback_port()
        self.process = None
        config = "listener %d 127.0.0.1\n%sallow_anonymous true\n%s" % (self.port, listener_settings, settings)
        # Started as root, mosquitto would switch to the user "mosquitto".
        config += "user %s\n" % pwd.getpwuid(os.geteuid()).pw_name
        self.config = os.path.join(self.folder, "mosquitto.conf")
        with open(self.config, "w") as stream:
            stream.write(config)

    def url(self, prefix):
        return "mqtt://127.0.0.1:%d/%s" % (self.port, prefix)

    def start(self):
        log = open(os.path.join(self.folder, "broker.log"), "ab")
        self.process = subprocess.Popen([env_path("TQR350_MOSQUITTO_BROKER"), "-c", self.config],
                                        stdout=log, stderr=log, stdin=subprocess.DEVNULL)
        log.close()
        wait_until("the broker to take connections", lambda: accepts_connections(self.port))
        return self

    def stop(self):
        stop_process(self.process)

    def retained(self, topic):
        """The retained message of topic, or None when there is none."""
        result = subprocess.run(
            [env_path("TQR350_MOSQUITTO_SUB"), "-h", "127.0.0.1", "-p", str(self.port), "-t", topic, "-C", "1",
             "-W", "3", "--retained-only"],
            stdout=subprocess.PIPE, stderr=subprocess.DEVNULL, timeout=WAIT)
        return result.stdout.rstrip(b"\n") if result.returncode == 0 else None

    def wait_for_retained(self, topic, payload):
        wait_until("%s to hold %r" % (topic, payload), lambda: self.retained(topic) == payload)

    def close(self):
        self.stop()
        subprocess.run(["rm", "-rf", self.folder], check=False)


def make_certificates(folder):
    """In folder, as PEM files: the CAs ca and other-ca; broker (for 127.0.0.1) and bench1 (a
    client) signed by ca; stranger (a client) signed by other-ca. Keys are NAME.key, mode 0600."""
    def openssl(*arguments):
        subprocess.run(["openssl"] + list(arguments), check=True, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL,
                       timeout=WAIT)

    def path(name):
        return os.path.join(folder, name)

    key = ["-newkey", "ec", "-pkeyopt", "ec_paramgen_curve:prime256v1", "-nodes"]
    for ca in ("ca", "other-ca"):
        openssl("req", "-x509", *key, "-keyout", path(ca + ".key"), "-out", path(ca + ".crt"), "-days", "2",
                "-subj", "/CN=" + ca)
    for name, ca, extension in (("broker", "ca", "subjectAltName=IP:127.0.0.1"),
                                ("bench1", "ca", "extendedKeyUsage=clientAuth"),
                                ("stranger", "other-ca", "extendedKeyUsage=clientAuth")):
        with open(path(name + ".ext"), "w") as stream:
            stream.write(extension + "\n")
        openssl("req", *key, "-keyout", path(name + ".key"), "-out", path(name + ".csr"), "-subj", "/CN=" + name)
        openssl("x509", "-req", "-in", path(name + ".csr"), "-CA", path(ca + ".crt"), "-CAkey", path(ca + ".key"),
                "-set_serial", "7", "-days", "2", "-extfile", path(name + ".ext"), "-out", path(name + ".crt"))
        os.chmod(path(name + ".key"), 0o600)


def certificate_broker_settings(folder):
    """A TLS listener that admits a client only with a certificate signed by folder's ca."""
    return "require_certificate true\ncafile %s\ncertfile %s\nkeyfile %s\n" % tuple(
        os.path.join(folder, name) for name in ("ca.crt", "broker.crt", "broker.key"))


class SilentBroker:
    """A TCP listener on loopback that takes connections and never answers: a broker that hangs."""

    def __init__(self):
        self.listener = socket.socket(socket.AF_INET, socket.SOCK_STREAM)
        self.listener.bind(("127.0.0.1", 0))
        self.listener.listen(16)
        self.port = self.listener.getsockname()[1]

    def url(self, prefix):
        return "mqtt://127.0.0.1:%d/%s" % (self.port, prefix)

    def did_not_answer(self):
        """The publisher's line when it gives up the connect."""
        return ("MQTT: the broker at 127.0.0.1:%d did not answer within 5 s; retrying" % self.port).encode()

    def close(self):
        self.listener.close()


class Subscriber:
    """mosquitto_sub on a topic, QoS 1; its lines are "TOPIC PAYLOAD". Once made, it has the
    subscription: a probe published until it comes back says so."""

    def __init__(self, broker, topic):
        probe = topic.split("/")[0] + "/probe"
        self.process = subprocess.Popen(
            [env_path("TQR350_MOSQUITTO_SUB"), "-h", "127.0.0.1", "-p", str(broker.port), "-t", topic, "-t", probe,
             "-q", "1", "-v"],
            stdout=subprocess.PIPE, stderr=subprocess.DEVNULL, stdin=subprocess.DEVNULL)
        self.lines = LineLog(self.process.stdout, "subscriber")

        def probe_came_back():
            subprocess.run([env_path("TQR350_MOSQUITTO_PUB"), "-h", "127.0.0.1", "-p", str(broker.port), "-t", probe,
                            "-m", "probe"], stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL, timeout=WAIT)
            return self.payloads(probe)
        wait_until("the subscription", probe_came_back, interval=0.5)

    def payloads(self, topic):
        prefix = topic.encode() + b" "
        return [line[len(prefix):] for line in self.lines.snapshot() if line.startswith(prefix)]

    def readings(self, topic):
        return [json.loads(payload) for payload in self.payloads(topic)]

    def wait_for_readings(self, topic, count):
        wait_until("%d readings on %s" % (count, topic), lambda: len(self.payloads(topic)) >= count)
        return self.readings(topic)

    def close(self):
        stop_process(self.process)


def check_reading_values(reading, values):
    if [reading[channel] for channel in ("C1", "C2", "C3", "C4")] != values:
        raise TestFailure("a reading with other values: %r, not %r" % (reading, values))
