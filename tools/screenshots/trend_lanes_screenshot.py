#!/usr/bin/env python3
"""Makes the README's picture of the trend in lanes: the demo panel under a private Xvfb with
the simulator behind its port, C1 swinging by a hundredth near 1 V, C2 and C3 drifting, C4 at
12 V, the trend switched to lanes (L) with clock times (T) and the pointer on the chart for the
cursor, then the window saved with P into docs/.

Usage (from the project's root, after a build in build/):
    tools/screenshots/trend_lanes_screenshot.py [BUILD_DIR]
"""

import time

from panel_screenshot import take_screenshot


def scene(run):
    run.press_keys("Right", "l", "t")
    for step in range(40):
        c1 = "1.01" if step % 3 == 0 else "1.00"
        c2 = "%.2f" % (2.10 - 0.01 * (step // 4))
        c3 = "%.2f" % (1.15 + 0.01 * step)
        run.simulator.command("values %s,%s,%s,12.00" % (c1, c2, c3))
        time.sleep(0.2)
    run._xdotool("mousemove", "--window", run.window, "560", "200")
    time.sleep(1.0)


if __name__ == "__main__":
    take_screenshot("trend-lanes.png", "1.00,2.10,1.15,12.00", scene, ["--limit", "C3=:1.40"])
