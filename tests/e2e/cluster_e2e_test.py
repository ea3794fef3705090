"""The logger against a three-node RabbitMQ cluster (rabbit_cluster.py) named as a list of
brokers: a node killed under it, the logger fails over to the next; a subscriber on another
node receives every reading once or twice, in order. Skipped (status 77) when Debian's
rabbitmq-server is not installed.

Usage: cluster_e2e_test.py CASE
"""

import os
import shutil
import signal
import sys
import tempfile

from failover_e2e_test import SessionSubscriber, check_every_row_received, check_in_order, connected_line
from logger_e2e_test import PREFIX, LoggerRun, close_all, rows_of
from panel_harness import check, run_cases, wait_until
from rabbit_cluster import RabbitCluster, rabbitmq_missing

SKIPPED = 77


class Node:
    """What connected_line and SessionSubscriber need of a broker: its port."""

    def __init__(self, cluster, index):
        self.port = cluster.nodes[index]["mqtt"]


def logger_fails_over_when_a_cluster_node_is_killed():
    cluster = RabbitCluster(3).start()
    run = subscriber = None
    work = tempfile.mkdtemp(prefix="tqr350-cluster-")
    try:
        first, second, third = (Node(cluster, index) for index in range(3))
        subscriber = SessionSubscriber(third, "count-cluster", wait_for_session=False)
        # Its queue on the third node holds what comes from the first on: it exists once listed.
        wait_until("the subscriber's queue", lambda: "count-cluster" in cluster.ctl(cluster.nodes[2], "list_queues", "name"),
                   interval=0.5)
        csv = os.path.join(work, "rows.csv")
        run = LoggerRun(["--record", csv, "--publish", cluster.url(PREFIX)], rate=50)
        run.stdout.wait_for(connected_line(first))
        wait_until("readings through the cluster", lambda: len(subscriber.readings()) >= 50)
        cluster.kill(0)
        run.stdout.wait_for(connected_line(second))
        count = len(subscriber.readings())
        wait_until("readings after the failover", lambda: len(subscriber.readings()) >= count + 50)
        run.end_with(signal.SIGTERM)
        rows = rows_of(csv)
        wait_until("every recorded reading", lambda: {r["time"] for r in subscriber.readings()} >=
                   {row[0] for row in rows})
        check_in_order(subscriber.readings(), "the third node")
        check_every_row_received(rows, subscriber.readings())
    finally:
        close_all(run, subscriber)
        cluster.close()
        shutil.rmtree(work, ignore_errors=True)


CASES = {case.__name__: case for case in [logger_fails_over_when_a_cluster_node_is_killed]}

if __name__ == "__main__":
    missing = rabbitmq_missing()
    if missing:
        print("skipped: %s" % missing)
        sys.exit(SKIPPED)
    sys.exit(run_cases(CASES, sys.argv))
