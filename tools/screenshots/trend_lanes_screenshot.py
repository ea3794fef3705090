#!/usr/bin/env python3
"""Makes the README's picture of the trend in lanes: the demo panel under a private Xvfb with
the simulator behind its port, C1 swinging by a hundredth near 1 V, C2 and C3 drifting, C4 at
12 V, the trend switched to lanes (L) with clock times (T) and the pointer on the chart for the
cursor, then the window saved with P into docs/.

Usage (from the project's root, after a build in build/):
    tools/screenshots/trend_lanes_screenshot.py [BUILD_DIR]
"""

import os
import shutil
import sys
import tempfile
import time

ROOT = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
sys.path.insert(0, os.path.join(ROOT, "tests", "e2e"))

from panel_harness import CONNECT_KEY, PanelRun, wait_until  # noqa: E402

TARGET = os.path.join(ROOT, "docs", "trend-lanes.png")


def main():
    build = os.path.abspath(sys.argv[1] if len(sys.argv) > 1 else os.path.join(ROOT, "build"))
    os.environ.setdefault("TQR350_DEMO", os.path.join(build, "tqr350-demo"))
    os.environ.setdefault("TQR350_SIMULATOR", os.path.join(build, "tqr350-simulator"))
    os.environ.setdefault("TQR350_WM_CLOSE", os.path.join(ROOT, "tests", "tools", "close_window.py"))
    os.environ.setdefault("TQR350_PREPARE_TREE", os.path.join(ROOT, "tools", "simulator", "prepare_port_tree.sh"))
    os.environ.setdefault("TQR350_ASSET_DIR", ROOT)
    folder = tempfile.mkdtemp(prefix="tqr350-screenshot-")
    run = PanelRun("1.00,2.10,1.15,12.00", panel_arguments=["--pictures", folder, "--limit", "C3=:1.40"])
    try:
        run.wait_for_screen("the status line", run.status_shown)
        run.click(CONNECT_KEY)
        run.stdout.wait_for(run.connect_line())
        run.press_keys("Right", "l", "t")
        for step in range(40):
            c1 = "1.01" if step % 3 == 0 else "1.00"
            c2 = "%.2f" % (2.10 - 0.01 * (step // 4))
            c3 = "%.2f" % (1.15 + 0.01 * step)
            run.simulator.command("values %s,%s,%s,12.00" % (c1, c2, c3))
            time.sleep(0.2)
        run._xdotool("mousemove", "--window", run.window, "560", "200")
        time.sleep(1.0)
        run.press_keys("p")
        prefix = b"Picture saved to "
        line = wait_until("the picture", lambda: [l for l in run.stdout.snapshot() if l.startswith(prefix)])[0]
        shutil.copyfile(line[len(prefix):].decode(), TARGET)
        print("wrote " + TARGET)
    finally:
        run.close()
        shutil.rmtree(folder, ignore_errors=True)


if __name__ == "__main__":
    main()
