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

    def __init__(self):
        self.folder = tempfile.mkdtemp(prefix="tqr350-broker-")
        self.port = free_loopback_port()
        self.process = None
        config = "listener %d 127.0.0.1\nallow_anonymous true\n" % self.port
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
