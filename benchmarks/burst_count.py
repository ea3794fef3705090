#!/usr/bin/env python3
"""Counts, at a given burst rate, how many of the bursts the simulator sends the panel records.

The demo panel records to a temporary file while the simulator sends counting values (burst k
carries 0.53, 1.05, 2.10, -0.59 plus k hundredths), under a private Xvfb. After the given time
the bursts stop and the script compares the rows with the bursts sent since the connect:

  sent      bursts sent from the lit readout after the connect to the stop
  recorded  rows written (a few may be of bursts from before that)
  exact     rows that are one burst's four values, each on its channel
  missing   bursts sent without an exact row

It needs the test tools that scripts/install-deps.sh installs, and a build of the demo panel and
the simulator; --demo may name the demo panel of another build (the simulator's counting mode
is this build's, and any panel can be measured with it).

  benchmarks/burst_count.py --seconds 20 --rate 100
  benchmarks/burst_count.py --demo OTHER_BUILD/tqr350-demo
"""

import argparse
import os
import sys

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
sys.path.insert(0, os.path.join(ROOT, "tests", "e2e"))


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n")[0])
    parser.add_argument("--seconds", type=float, default=20)
    parser.add_argument("--rate", type=float, default=100)
    parser.add_argument("--demo", default=os.path.join(ROOT, "build", "tqr350-demo"))
    parser.add_argument("--simulator", default=os.path.join(ROOT, "build", "tqr350-simulator"))
    arguments = parser.parse_args()
    os.environ.update(TQR350_DEMO=os.path.abspath(arguments.demo), TQR350_SIMULATOR=os.path.abspath(arguments.simulator),
                      TQR350_WM_CLOSE=os.path.join(ROOT, "tests", "tools", "close_window.py"),
                      TQR350_PREPARE_TREE=os.path.join(ROOT, "tools", "simulator", "prepare_port_tree.sh"),
                      TQR350_ASSET_DIR=ROOT)

    import time
    from panel_e2e_test import wait_for_start
    from readings_e2e_test import BASE, COUNTING_BASE, RecordedRun, connect, settle

    recorded = RecordedRun(COUNTING_BASE, arguments.rate, ["--count-up"])
    run = recorded.run
    try:
        wait_for_start(run)
        connect(run)
        first = recorded.bursts_sent()
        time.sleep(arguments.seconds)
        run.simulator.command("pause")
        settle(run)
        last = recorded.bursts_sent()
        rows = recorded.rows()
        run.close_window()
    finally:
        recorded.close()

    sent = set(range(first, last))
    bursts = {tuple(value + k for value in BASE): k for k in range(last)}
    exact = [bursts[row] for row in rows if row in bursts]
    print("%s at %g bursts/s for %g s: sent %d, recorded %d, exact %d, missing %d" % (
        os.path.abspath(arguments.demo), arguments.rate, arguments.seconds, len(sent), len(rows), len(exact),
        len(sent - set(exact))))


if __name__ == "__main__":
    main()
