#!/usr/bin/env python3
"""Makes the README's picture of the trend view: the demo panel under a private Xvfb with the
simulator behind its port, drifting values, a step, a channel that says "ERR" for a while and
a short silence, then the window saved with P into docs/.

Usage (from the project's root, after a build in build/):
    tools/screenshots/trend_view_screenshot.py [BUILD_DIR]
"""

import time

from panel_screenshot import take_screenshot


def scene(run):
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


if __name__ == "__main__":
    take_screenshot("trend-view.png", "0.53,2.10,1.15,-0.53", scene)
