#!/usr/bin/python3
"""Takes the README's picture of the web view: the simulator (drifting values) behind the
windowless logger with --web and a limit on C2, and Debian's Chromium's screenshot of the page
after a while of readings.

Usage: scripts/web-screenshot.py [--build DIR] [--seconds N] [OUTPUT.png]   (default docs/web-view.png)
"""

import argparse
import os
import subprocess
import sys
import tempfile
import time

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
sys.path.insert(0, os.path.join(ROOT, "tests", "e2e"))
from mqtt_broker import free_loopback_port  # noqa: E402
from panel_harness import stop_process, wait_until  # noqa: E402
from web_browser import Browser  # noqa: E402


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n")[0])
    parser.add_argument("--build", default=os.path.join(ROOT, "build"))
    parser.add_argument("--seconds", type=float, default=20)
    parser.add_argument("output", nargs="?", default=os.path.join(ROOT, "docs", "web-view.png"))
    arguments = parser.parse_args()
    folder = tempfile.mkdtemp(prefix="tqr350-web-shot-")
    simulator = subprocess.Popen([os.path.join(arguments.build, "tqr350-simulator"), "--rate", "20", "--seed", "3"],
                                 stdout=subprocess.PIPE, stderr=subprocess.DEVNULL)
    logger = browser = None
    try:
        terminal = simulator.stdout.readline().decode().strip()
        port_root = os.path.join(folder, "port")
        subprocess.run([os.path.join(ROOT, "tools", "simulator", "prepare_port_tree.sh"), port_root, terminal,
                        "ttyUSB0"], check=True)
        web = free_loopback_port()
        logger = subprocess.Popen(
            [os.path.join(arguments.build, "tqr350-demo"), os.path.join(port_root, "sys"), os.path.join(port_root, "dev"),
             "--no-window", "--port", "ttyUSB0", "--web", str(web), "--limit", "C2=1.00:3.20"],
            cwd=folder, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        time.sleep(arguments.seconds)
        browser = Browser(width=1000, height=640)
        browser.driver.get("http://127.0.0.1:%d/" % web)
        wait_until("the trend drawn", lambda: browser.driver.execute_script(
            "return Number(document.getElementById('trend').dataset.drawn || 0)") > 10)
        time.sleep(1.5)
        browser.driver.save_screenshot(arguments.output)
        print(arguments.output)
    finally:
        if browser:
            browser.close()
        if logger:
            stop_process(logger)
        stop_process(simulator)


if __name__ == "__main__":
    main()
