"""The web view in Debian's Firefox ESR, driven through Marionette (firefox_browser.py): the
logger's page shows the values sent, the trend and the link, and follows the readings and the
link's loss live, with the checks of the Chromium cases (web_e2e_test.py).

Usage: web_firefox_e2e_test.py CASE   (exit status 77: Firefox ESR is not installed)
"""

import sys

from firefox_browser import FirefoxBrowser, firefox_binary
from logger_e2e_test import PORT, LoggerRun, close_all
from mqtt_broker import free_loopback_port
from panel_harness import TestFailure, check, hang_up_for_good, run_cases, wait_until
from web_e2e_test import VALUES, check_readings_shown, state_of, wait_for_page

SKIPPED = 77


def firefox_follows_the_logger_live():
    """The exact values sent, the statistics and the trend drawn; LINK; the count of readings
    going on through the event stream; the port lost, shown as waited for."""
    web = free_loopback_port()
    run = browser = None
    try:
        run = LoggerRun(["--web", str(web)], start=VALUES)
        browser = FirefoxBrowser(width=420, height=900)  # a phone's width too
        wait_until("the page", lambda: state_of(web))
        browser.open("http://localhost:%d/" % web)
        try:
            check_readings_shown(browser)
        except TestFailure as failure:
            raise TestFailure("%s; /api/state %r; Firefox's log:\n%s" % (failure, state_of(web), browser.log()))
        wait_for_page(browser, "the link", {"#link": PORT + " LINK", "#stale": ""})
        shown = int(browser.text("#readings"))
        wait_until("the readings to go on", lambda: int(browser.text("#readings")) >= shown + 5)
        check(browser.script("return document.getElementById('trend').dataset.drawn > 0;"), "trend not redrawn")

        hang_up_for_good(run.simulator, run.port_root, PORT)
        wait_for_page(browser, "the port waited for", {"#link": "waiting for " + PORT, "#C1 .value": "--.---"})
    finally:
        close_all(browser, run)


if __name__ == "__main__":
    if firefox_binary() is None:
        print("skipped: Firefox ESR is not installed (Debian's package firefox-esr, in scripts/debian-packages.txt)")
        sys.exit(SKIPPED)
    sys.exit(run_cases({case.__name__: case for case in [firefox_follows_the_logger_live]}, sys.argv))
