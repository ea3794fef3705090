"""Debian's Chromium, headless, driven through Selenium: for the web view's tests and its
screenshot. Each browser has a new empty profile and none of Chromium's own connections (the
test machines have no network but loopback)."""

import os
import shutil
import tempfile



def chromium_binary():
    for path in ("/usr/bin/chromium", "/usr/bin/chromium-browser"):
        if os.path.exists(path):
            return path
    raise RuntimeError("Chromium is not installed (Debian's package chromium)")


class Browser:
    def __init__(self, width=1200, height=800):
        # Imported here: the Firefox case shares this file's neighbours without Selenium.
        from selenium import webdriver
        from selenium.webdriver.chrome.service import Service
        self.profile = tempfile.mkdtemp(prefix="tqr350-chromium-")
        options = webdriver.ChromeOptions()
        options.binary_location = chromium_binary()
        for argument in ("--headless", "--disable-gpu", "--disable-quic", "--no-first-run",
                         "--disable-background-networking", "--disable-component-update", "--disable-sync",
                         "--disable-dev-shm-usage", "--user-data-dir=" + self.profile,
                         "--window-size=%d,%d" % (width, height)):
            options.add_argument(argument)
        if os.geteuid() == 0:
            options.add_argument("--no-sandbox")
        try:
            self.driver = webdriver.Chrome(service=Service("/usr/bin/chromedriver"), options=options)
        except BaseException:
            shutil.rmtree(self.profile, ignore_errors=True)
            raise
        self.driver.set_page_load_timeout(30)

    def open(self, url):
        self.driver.get(url)

    def script(self, body, *arguments):
        """The value the script's body returns; arguments as arguments[0], ..."""
        return self.driver.execute_script(body, *arguments)

    def text(self, selector):
        """The text of the element the CSS selector finds, or None."""
        return self.script("const e = document.querySelector(arguments[0]); return e ? e.textContent : null;", selector)

    def close(self):
        try:
            self.driver.quit()
        finally:
            shutil.rmtree(self.profile, ignore_errors=True)
