"""The real panel's display check against an X server that refuses connections.

A proxy stands in front of a private Xvfb under a display number of its own and closes the
first connections as soon as they come, which is what a client of a busy server sees when its
connection is refused or reset. The panel must try again, keep its own connection until the
window library has made its connection, and, when every try is refused, end with its error line
and status 1 instead of the library's abort.

Usage: display_check_test.py CASE     Environment: TQR350_PANEL, TQR350_ASSET_DIR,
TQR350_WM_CLOSE (see tests/e2e/panel_harness.py).
"""

import os
import random
import re
import socket
import subprocess
import sys
import threading

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "e2e"))
from panel_harness import (WAIT, WINDOW_TITLE, PrivateDisplay, TestFailure, check, env_path,  # noqa: E402
                           run_cases, wait_until)

CONNECTION_TRIES = 10


class RefusingProxy:
    """Listens as display :number (the abstract socket, which Xlib tries first); refuses the
    first `refused` connections and passes the others through to the server of `target`.
    events lists ("refused"), ("open", k) and ("close", k) in the order they happened."""

    def __init__(self, target, refused):
        self.target, self.refused = target, refused
        self.events = []
        self.lock = threading.Lock()
        self.listener = socket.socket(socket.AF_UNIX, socket.SOCK_STREAM)
        for _ in range(50):
            number = random.randrange(400, 1000)
            try:
                self.listener.bind("\0/tmp/.X11-unix/X%d" % number)
                break
            except OSError:
                continue
        else:
            raise TestFailure("no free display number for the proxy")
        self.name = ":%d" % number
        self.listener.listen(16)
        threading.Thread(target=self._accept, daemon=True).start()

    def _log(self, *event):
        with self.lock:
            self.events.append(event)

    def snapshot(self):
        with self.lock:
            return list(self.events)

    def _accept(self):
        served = 0
        while True:
            try:
                client, _ = self.listener.accept()
            except OSError:
                return
            if len([e for e in self.snapshot() if e[0] == "refused"]) < self.refused:
                self._log("refused")
                client.close()
                continue
            served += 1
            server = socket.socket(socket.AF_UNIX, socket.SOCK_STREAM)
            server.connect("\0/tmp/.X11-unix/X%s" % self.target.lstrip(":"))
            self._log("open", served)
            threading.Thread(target=self._pass, args=(served, client, server), daemon=True).start()

    def _pass(self, number, client, server):
        def copy(source, sink):
            try:
                while True:
                    data = source.recv(65536)
                    if not data:
                        break
                    sink.sendall(data)
            except OSError:
                pass
            for end in (source, sink):
                try:
                    end.shutdown(socket.SHUT_RDWR)
                except OSError:
                    pass
        back = threading.Thread(target=copy, args=(server, client), daemon=True)
        back.start()
        copy(client, server)
        back.join()
        client.close()
        server.close()
        self._log("close", number)

    def close(self):
        self.listener.close()


def start_panel(display_name):
    environment = dict(os.environ, DISPLAY=display_name)
    return subprocess.Popen([env_path("TQR350_PANEL")], cwd=env_path("TQR350_ASSET_DIR"), env=environment,
                            stdin=subprocess.DEVNULL, stdout=subprocess.PIPE, stderr=subprocess.PIPE)


def on_display(display, command):
    return subprocess.run(command, stdout=subprocess.PIPE, stderr=subprocess.PIPE, timeout=WAIT,
                          env=dict(os.environ, DISPLAY=display.name))


def refused_connections_are_tried_again():
    """Three refused connections, then the server answers: the window opens, and the panel's own
    connection ends only after the window library's has begun."""
    display = PrivateDisplay()
    proxy = RefusingProxy(display.name, refused=3)
    panel = start_panel(proxy.name)
    try:
        def window():
            if panel.poll() is not None:
                raise TestFailure("the panel ended with status %s: %s" % (
                    panel.returncode, panel.stderr.read().decode(errors="replace")))
            found = on_display(display, ["xdotool", "search", "--onlyvisible", "--name", "^%s$" % re.escape(WINDOW_TITLE)])
            return found.stdout.split()[:1]
        window_id = wait_until("the panel's window", window)[0].decode()
        closer = on_display(display, [env_path("TQR350_WM_CLOSE"), window_id])
        check(closer.returncode == 0, "the closer failed: %r" % closer.stderr)
        _, errors = panel.communicate(timeout=WAIT)
        check(panel.returncode == 0, "exit status %s: %r" % (panel.returncode, errors))
        check(b"Failed to open X11 display" not in errors, "the window library failed: %r" % errors)
        events = proxy.snapshot()
        check(events.count(("refused",)) == 3, "the proxy saw %r" % events)
        check(("open", 2) in events and events.index(("open", 2)) < events.index(("close", 1)),
              "the panel's own connection ended before the window library connected: %r" % events)
    finally:
        if panel.poll() is None:
            panel.kill()
            panel.wait()
        proxy.close()
        display.close()


def every_try_refused_ends_with_the_error_line():
    display = PrivateDisplay()
    proxy = RefusingProxy(display.name, refused=1000)
    try:
        result = subprocess.run([env_path("TQR350_PANEL")], cwd=env_path("TQR350_ASSET_DIR"),
                                env=dict(os.environ, DISPLAY=proxy.name), stdin=subprocess.DEVNULL,
                                stdout=subprocess.PIPE, stderr=subprocess.PIPE, timeout=WAIT)
        expected = ("Error: Cannot open the display %s. Start tqr350 from a desktop session, or set DISPLAY "
                    "to a running X server.\n" % proxy.name).encode()
        check(result.returncode == 1, "exit status %s" % result.returncode)
        check(result.stderr.endswith(expected), "printed %r" % result.stderr)
        check(proxy.snapshot() == [("refused",)] * CONNECTION_TRIES, "the proxy saw %r" % proxy.snapshot())
    finally:
        proxy.close()
        display.close()


CASES = {
    "refused_connections_are_tried_again": refused_connections_are_tried_again,
    "every_try_refused_ends_with_the_error_line": every_try_refused_ends_with_the_error_line,
}

if __name__ == "__main__":
    sys.exit(run_cases(CASES, sys.argv))
