"""Debian's Firefox ESR, headless, driven through its own Marionette protocol (Debian has no
geckodriver): length-prefixed JSON over a loopback socket, "LEN:[0, id, command, params]"
answered by "LEN:[1, id, error, result]". Each browser has a private HOME and a new profile
in a temporary folder, with Firefox's own connections turned off (the test machines have no
network but loopback); close() ends its processes and removes the folder. It offers what the
web view's tests ask of the Chromium browser (web_browser.py): open, script and text."""

import json
import os
import shutil
import signal
import socket
import subprocess
import tempfile
import time

STARTUP_WAIT = 60  # seconds: a busy machine's first start of Firefox with a new profile

# Marionette on a port Firefox chooses (written to MarionetteActivePort in the profile), and
# nothing that reaches out: no updates, telemetry, studies, safe browsing or first-run pages.
PREFERENCES = {
    "marionette.port": 0,
    "browser.shell.checkDefaultBrowser": False,
    "browser.startup.page": 0,
    "browser.startup.homepage": "about:blank",
    "browser.startup.homepage_override.mstone": "ignore",
    "browser.newtabpage.enabled": False,
    "browser.aboutwelcome.enabled": False,
    "startup.homepage_welcome_url": "about:blank",
    "app.update.disabledForTesting": True,
    "app.normandy.enabled": False,
    "datareporting.policy.dataSubmissionEnabled": False,
    "toolkit.telemetry.reporting.enabled": False,
    "browser.safebrowsing.malware.enabled": False,
    "browser.safebrowsing.phishing.enabled": False,
    "browser.safebrowsing.downloads.enabled": False,
    "extensions.update.enabled": False,
    "network.captive-portal-service.enabled": False,
    "network.connectivity-service.enabled": False,
    "services.settings.server": "http://127.0.0.1:1/",
    "remote.prefs.recommended": True,
}


def firefox_binary():
    """Firefox ESR's path, or None when it is not installed."""
    for path in ("/usr/bin/firefox-esr", "/usr/lib/firefox-esr/firefox-esr"):
        if os.path.exists(path):
            return path
    return None


class MarionetteError(RuntimeError):
    pass


class FirefoxBrowser:
    def __init__(self, width=1200, height=800):
        binary = firefox_binary()
        if binary is None:
            raise RuntimeError("Firefox ESR is not installed (Debian's package firefox-esr)")
        self.home = tempfile.mkdtemp(prefix="tqr350-firefox-")
        self.profile = os.path.join(self.home, "profile")
        os.mkdir(self.profile)
        with open(os.path.join(self.profile, "user.js"), "w") as prefs:
            for name, value in PREFERENCES.items():
                prefs.write("user_pref(%s, %s);\n" % (json.dumps(name), json.dumps(value)))
        environment = {key: value for key, value in os.environ.items() if key not in ("DISPLAY", "WAYLAND_DISPLAY")}
        environment.update(HOME=self.home, MOZ_HEADLESS="1", MOZ_CRASHREPORTER_DISABLE="1",
                           XDG_CACHE_HOME=os.path.join(self.home, "cache"),
                           XDG_CONFIG_HOME=os.path.join(self.home, "config"))
        self.log_path = os.path.join(self.home, "firefox.log")
        self.socket = None
        self.next_id = 0
        with open(self.log_path, "wb") as log:
            # Its own process group: close() ends Firefox's child processes with it.
            self.process = subprocess.Popen(
                [binary, "--headless", "--marionette", "--no-remote", "--profile", self.profile,
                 "--width", str(width), "--height", str(height)],
                env=environment, stdin=subprocess.DEVNULL, stdout=log, stderr=subprocess.STDOUT,
                start_new_session=True)
        try:
            self._connect()
            self._command("WebDriver:NewSession", {"timeouts": {"pageLoad": 30000, "script": 30000}})
        except BaseException:
            self.close()
            raise

    def _connect(self):
        port_file = os.path.join(self.profile, "MarionetteActivePort")
        end = time.monotonic() + STARTUP_WAIT
        while True:
            if self.process.poll() is not None:
                raise MarionetteError("Firefox ended with status %s before Marionette listened:\n%s" % (
                    self.process.returncode, self.log()))
            try:
                with open(port_file) as file:
                    port = int(file.read().strip())  # written whole by Firefox, but read again if not
                self.socket = socket.create_connection(("127.0.0.1", port), timeout=STARTUP_WAIT)
                break
            except (OSError, ValueError):
                if time.monotonic() > end:
                    raise MarionetteError("Marionette did not listen within %d s:\n%s" % (STARTUP_WAIT, self.log()))
                time.sleep(0.1)
        self.buffer = b""
        hello = self._receive()
        if hello.get("marionetteProtocol") != 3:
            raise MarionetteError("Marionette's greeting %r" % hello)

    def _receive(self):
        while b":" not in self.buffer:
            self._read_more()
        length, _, self.buffer = self.buffer.partition(b":")
        length = int(length)
        while len(self.buffer) < length:
            self._read_more()
        message, self.buffer = self.buffer[:length], self.buffer[length:]
        return json.loads(message)

    def _read_more(self):
        chunk = self.socket.recv(65536)
        if not chunk:
            raise MarionetteError("Marionette closed the connection:\n%s" % self.log())
        self.buffer += chunk

    def _command(self, name, parameters):
        self.next_id += 1
        body = json.dumps([0, self.next_id, name, parameters]).encode()
        self.socket.sendall(b"%d:%s" % (len(body), body))
        while True:
            kind, number, error, result = self._receive()
            if kind == 1 and number == self.next_id:
                break
        if error:
            raise MarionetteError("%s: %s: %s" % (name, error.get("error"), error.get("message")))
        return result

    def open(self, url):
        self._command("WebDriver:Navigate", {"url": url})

    def script(self, body, *arguments):
        """The value the script's body returns; arguments as arguments[0], ..."""
        return self._command("WebDriver:ExecuteScript", {"script": body, "args": list(arguments)})["value"]

    def text(self, selector):
        """The text of the element the CSS selector finds, or None."""
        return self.script("const e = document.querySelector(arguments[0]); return e ? e.textContent : null;", selector)

    def log(self):
        try:
            with open(self.log_path, "rb") as file:
                return file.read()[-4000:].decode(errors="replace")
        except OSError:
            return ""

    def close(self):
        try:
            if self.socket:
                try:
                    self._command("Marionette:Quit", {"flags": ["eForceQuit"]})
                except (OSError, MarionetteError, ValueError):
                    pass
                self.socket.close()
            try:
                self.process.wait(15)
            except subprocess.TimeoutExpired:
                pass
        finally:
            # Whatever of Firefox's processes is left (a quit that hung, a content process).
            try:
                os.killpg(self.process.pid, signal.SIGKILL)
            except (ProcessLookupError, PermissionError):
                pass
            self.process.wait()
            shutil.rmtree(self.home, ignore_errors=True)
