#!/usr/bin/env python3
"""Makes the README's picture of the trend view: the demo panel under a private Xvfb with the
simulator behind its port, drifting values, a step, a channel that says "ERR" for a while and
a short silence, then the window saved with P into docs/.

Usage (from the project's root, after a build in build/):
    tools/screenshots/trend_view_screenshot.py [BUILD_DIR]
"""

import os
import shutil
import sys
import tempfile
import time

ROOT = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
sys.path.insert(0, os.path.join(ROOT, "tests", "e2e"))

from panel_harness import CONNECT_KEY, PanelRun, wait_until  # noqa: E402

TARGET = os.path.join(ROOT, "docs", "trend-view.png")


def main():
    build = os.path.abspath(sys.argv[1] if len(sys.argv) > 1 else os.path.join(ROOT, "build"))
    os.environ.setdefault("TQR350_DEMO", os.path.join(build, "tqr350-demo"))
    os.environ.setdefault("TQR350_SIMULATOR", os.path.join(build, "tqr350-simulator"))
    os.environ.setdefault("TQR350_WM_CLOSE", os.path.join(ROOT, "tests", "tools", "close_window.py"))
    os.environ.setdefault("TQR350_PREPARE_TREE", os.path.join(ROOT, "tools", "simulator", "prepare_port_tree.sh"))
    os.environ.setdefault("TQR350_ASSET_DIR", ROOT)
    folder = tempfile.mkdtemp(prefix="tqr350-screenshot-")
    run = PanelRun("0.53,2.10,1.15,-0.53", panel_arguments=["--pictures", folder])
    try:
        run.wait_for_screen("the status line", run.status_shown)
        run.click(CONNECT_KEY)
        run.stdout.wait_for(run.connect_line())
        run.press_keys("Right")
        for values, seconds in [("0.61,2.10,1.15,-0.53", 1.5), ("0.74,2.08,1.15,-0.41", 1.5),
                                ("0.92,2.10,1.15,-0.30", 1.0), ("1.53,2.12,1.15,-0.22", 1.5)]:
            run.simulator.command("values " + values)
            time.sleep(seconds)
        run.simulator.command("bad C")
        time.sleep(1.0)
        run.simulator.command("bad none")
        run.simulator.command("values 1.48,2.10,1.20,-0.15")
        time.sleep(1.5)
        run.simulator.command("hold")
        time.sleep(2.5)
        run.simulator.command("resume")
        run.simulator.command("values 1.50,2.09,1.31,0.02")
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
