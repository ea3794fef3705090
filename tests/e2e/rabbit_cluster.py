"""A RabbitMQ cluster on loopback for the tests and the benchmarks: Debian's rabbitmq-server
with its MQTT plugin, N nodes of one cluster (rabbitmqctl join_cluster), each with its own
ports, files and node name, one Erlang cookie in a private HOME and one epmd of their own on a
free port, so that nothing clashes with a system node and no root is needed. A node can be
killed (SIGKILL, as a power cut would) and started again; it rejoins the cluster by itself.
"""

import os
import secrets
import shutil
import signal
import subprocess
import tempfile

from mqtt_broker import accepts_connections, free_loopback_port
from panel_harness import TestFailure, wait_until

RABBIT_BIN = os.environ.get("TQR350_RABBITMQ_BIN", "/usr/lib/rabbitmq/bin")
# A node starts in about 20 s on a busy two-core machine; three at once take longer.
NODE_START_WAIT = 240


def rabbitmq_missing():
    """Why the cluster cannot run here, or None."""
    if not os.access(os.path.join(RABBIT_BIN, "rabbitmq-server"), os.X_OK):
        return "rabbitmq-server is not installed (Debian's rabbitmq-server)"
    return None


class RabbitCluster:
    def __init__(self, count=3):
        self.folder = tempfile.mkdtemp(prefix="tqr350-rabbit-")
        self.home = os.path.join(self.folder, "home")
        os.makedirs(self.home)
        cookie = os.path.join(self.home, ".erlang.cookie")
        with open(cookie, "w") as stream:
            stream.write(secrets.token_hex(16).upper())
        os.chmod(cookie, 0o400)
        self.epmd_port = free_loopback_port()
        self.nodes = []
        for index in range(count):
            node = {"index": index, "mqtt": free_loopback_port(), "amqp": free_loopback_port(),
                    "dist": free_loopback_port(), "folder": os.path.join(self.folder, "node%d" % index),
                    "process": None}
            node["name"] = "tqr350-%d-%d@localhost" % (index, node["mqtt"])
            os.makedirs(node["folder"])
            with open(os.path.join(node["folder"], "rabbitmq.conf"), "w") as stream:
                stream.write("listeners.tcp.default = 127.0.0.1:%d\nmqtt.listeners.tcp.default = 127.0.0.1:%d\n"
                             "mqtt.allow_anonymous = true\nloopback_users = none\n" % (node["amqp"], node["mqtt"]))
            with open(os.path.join(node["folder"], "enabled_plugins"), "w") as stream:
                stream.write("[rabbitmq_mqtt].\n")
            self.nodes.append(node)

    def environment(self, node):
        folder = node["folder"]
        env = dict(os.environ)
        env.update({"HOME": self.home, "RABBITMQ_NODENAME": node["name"], "RABBITMQ_NODE_IP_ADDRESS": "127.0.0.1",
                    "RABBITMQ_NODE_PORT": str(node["amqp"]), "RABBITMQ_DIST_PORT": str(node["dist"]),
                    "ERL_EPMD_PORT": str(self.epmd_port), "ERL_EPMD_ADDRESS": "127.0.0.1",
                    "RABBITMQ_MNESIA_BASE": os.path.join(folder, "mnesia"),
                    "RABBITMQ_LOG_BASE": os.path.join(folder, "log"),
                    "RABBITMQ_PID_FILE": os.path.join(folder, "node.pid"),
                    "RABBITMQ_CONFIG_FILE": os.path.join(folder, "rabbitmq.conf"),
                    "RABBITMQ_ADVANCED_CONFIG_FILE": os.path.join(folder, "advanced.config"),
                    "RABBITMQ_CONF_ENV_FILE": os.path.join(folder, "rabbitmq-env.conf"),
                    "RABBITMQ_ENABLED_PLUGINS_FILE": os.path.join(folder, "enabled_plugins")})
        return env

    def launch(self, node):
        log = open(os.path.join(node["folder"], "server.log"), "ab")
        node["process"] = subprocess.Popen([os.path.join(RABBIT_BIN, "rabbitmq-server")], stdout=log, stderr=log,
                                           stdin=subprocess.DEVNULL, env=self.environment(node),
                                           start_new_session=True)
        log.close()

    def wait_ready(self, node):
        """The node's applications have started (rabbitmqctl await_startup), MQTT among them."""
        wait_until("RabbitMQ node %d to run" % node["index"], lambda: os.path.exists(
            os.path.join(node["folder"], "node.pid")) or node["process"].poll() is not None, timeout=NODE_START_WAIT)
        try:
            self.ctl(node, "await_startup", "--timeout", str(NODE_START_WAIT))
        except TestFailure as failure:
            raise TestFailure("%s\nthe node's log ends:\n%s" % (failure, self.log_tail(node))) from None
        wait_until("RabbitMQ node %d to take MQTT connections" % node["index"],
                   lambda: accepts_connections(node["mqtt"]), timeout=NODE_START_WAIT, interval=0.5)

    def log_tail(self, node):
        """The last lines of the node's own logs, which say why it did not boot."""
        tail = []
        folder = os.path.join(node["folder"], "log")
        for name in sorted(os.listdir(folder)) if os.path.isdir(folder) else []:
            with open(os.path.join(folder, name), "rb") as stream:
                tail += [b"%s: %s" % (name.encode(), line) for line in stream.read().splitlines()[-15:]]
        return b"\n".join(tail).decode(errors="replace")

    def ctl(self, node, *arguments):
        result = subprocess.run([os.path.join(RABBIT_BIN, "rabbitmqctl"), "-n", node["name"]] + list(arguments),
                                env=self.environment(node), stdout=subprocess.PIPE, stderr=subprocess.STDOUT,
                                stdin=subprocess.DEVNULL, timeout=NODE_START_WAIT)
        if result.returncode != 0:
            raise TestFailure("rabbitmqctl %s on node %d: %s" % (" ".join(arguments), node["index"],
                                                                  result.stdout.decode(errors="replace")[-2000:]))
        return result.stdout.decode(errors="replace")

    def start(self):
        """All nodes at once, then each after the first joins it."""
        for node in self.nodes:
            self.launch(node)
        for node in self.nodes:
            self.wait_ready(node)
        first = self.nodes[0]
        for node in self.nodes[1:]:
            self.ctl(node, "stop_app")
            self.ctl(node, "join_cluster", first["name"])
            self.ctl(node, "start_app")
            self.wait_ready(node)
        status = self.ctl(first, "cluster_status")
        for node in self.nodes:
            if node["name"] not in status:
                raise TestFailure("node %s is not in the cluster:\n%s" % (node["name"], status))
        return self

    def kill(self, index):
        """SIGKILL, as a power cut: the node's whole process group."""
        node = self.nodes[index]
        if node["process"]:
            try:
                os.killpg(node["process"].pid, signal.SIGKILL)
            except ProcessLookupError:
                pass
            node["process"].wait()
            node["process"] = None
        try:
            os.remove(os.path.join(node["folder"], "node.pid"))
        except OSError:
            pass

    def restart(self, index):
        node = self.nodes[index]
        self.launch(node)
        self.wait_ready(node)

    def mqtt_ports(self):
        return [node["mqtt"] for node in self.nodes]

    def url(self, prefix):
        return "mqtt://" + ",".join("127.0.0.1:%d" % port for port in self.mqtt_ports()) + "/" + prefix

    def close(self):
        for index in range(len(self.nodes)):
            try:
                self.kill(index)
            except OSError:
                pass
        env = dict(os.environ, ERL_EPMD_PORT=str(self.epmd_port), HOME=self.home)
        subprocess.run(["epmd", "-kill"], env=env, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL, timeout=30)
        shutil.rmtree(self.folder, ignore_errors=True)
