"""What the screenshot scripts share: the demo panel under a private Xvfb with the simulator
behind its port, connected, and the window saved with P into docs/."""

import os
import shutil
import sys
import tempfile

ROOT = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
sys.path.insert(0, os.path.join(ROOT, "tests", "e2e"))

from panel_harness import CONNECT_KEY, PanelRun, wait_until  # noqa: E402


def take_screenshot(picture_name, values, scene, panel_arguments=()):
    """Starts the panel with the simulator sending `values`, connects, lets `scene(run)` set
    the picture up, then saves the window as docs/`picture_name`."""
    build = os.path.abspath(sys.argv[1] if len(sys.argv) > 1 else os.path.join(ROOT, "build"))
    os.environ.setdefault("TQR350_DEMO", os.path.join(build, "tqr350-demo"))
    os.environ.setdefault("TQR350_SIMULATOR", os.path.join(build, "tqr350-simulator"))
    os.environ.setdefault("TQR350_WM_CLOSE", os.path.join(ROOT, "tests", "tools", "close_window.py"))
    os.environ.setdefault("TQR350_PREPARE_TREE", os.path.join(ROOT, "tools", "simulator", "prepare_port_tree.sh"))
    os.environ.setdefault("TQR350_ASSET_DIR", ROOT)
    target = os.path.join(ROOT, "docs", picture_name)
    folder = tempfile.mkdtemp(prefix="tqr350-screenshot-")
    run = PanelRun(values, panel_arguments=["--pictures", folder, *panel_arguments])
    try:
        run.wait_for_screen("the status line", run.status_shown)
        run.click(CONNECT_KEY)
        run.stdout.wait_for(run.connect_line())
        scene(run)
        run.press_keys("p")
        prefix = b"Picture saved to "
        line = wait_until("the picture", lambda: [l for l in run.stdout.snapshot() if l.startswith(prefix)])[0]
        shutil.copyfile(line[len(prefix):].decode(), target)
        print("wrote " + target)
    finally:
        run.close()
        shutil.rmtree(folder, ignore_errors=True)
