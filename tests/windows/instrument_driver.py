#!/usr/bin/env python3
"""Plays the instrument on a pseudo-terminal that a Wine prefix sees as a COM port.

Runs a command (the Windows test binary under Wine) and, while it runs, serves its control
connections on a loopback TCP port. The command learns the COM name and the control address
from TQR350_TEST_PORT and TQR350_TEST_INSTRUMENT.

Each control connection is one session on a fresh pseudo-terminal: the driver opens it, sets
its line to 9600 baud with two stop bits (so a test sees what the port's configuration changed;
a Linux pseudo-terminal always keeps 8 data bits and no parity), points the prefix's dosdevices
link at its slave and answers "READY <slave path>" ("ERROR ..." when it cannot). Commands, one
a line:

  SEND <delay ms> <hex bytes>  answers "OK", waits the delay, then writes the bytes at once
  SETTINGS                     answers "<baud> <data bits><parity><stop bits>", e.g. "115200 8N1"
  HANGUP                       closes the master side, which hangs up the slave
"""

import argparse
import os
import socket
import subprocess
import sys
import termios
import threading
import time
import tty

BAUD_BY_SPEED = {
    getattr(termios, name): int(name[1:])
    for name in dir(termios)
    if name.startswith("B") and name[1:].isdigit()
}
DATA_BITS = {termios.CS5: 5, termios.CS6: 6, termios.CS7: 7, termios.CS8: 8}

HOLDER_SCRIPT = """
import fcntl, os, signal, sys, termios
signal.signal(signal.SIGHUP, signal.SIG_IGN)
terminal = int(sys.argv[1])
fcntl.ioctl(terminal, termios.TIOCSCTTY, 0)
os.close(terminal)
print("held", flush=True)
sys.stdin.read()
"""


class Session:
    """One pseudo-terminal, linked into the prefix as the test's COM port."""

    def __init__(self, link_path):
        self.master, self.slave = os.openpty()
        self.slave_path = os.ttyname(self.slave)
        tty.setraw(self.slave)
        self._set_line(termios.B9600, two_stop_bits=True)
        self.holder = self._hold_as_controlling_terminal()
        # The driver keeps no slave descriptor: the port is Wine's alone, and a hang-up of
        # the master reaches it.
        os.close(self.slave)
        if os.path.lexists(link_path):
            os.unlink(link_path)
        os.symlink(self.slave_path, link_path)

    def _hold_as_controlling_terminal(self):
        """Makes the slave the controlling terminal of a session of its own.

        The wineserver opens the port and is a session leader without a terminal, so a slave
        free to be taken would become its controlling terminal, and the hang-up would send
        it SIGHUP. A helper that ignores SIGHUP takes the terminal first; it ends when its
        standard input closes."""
        holder = subprocess.Popen(
            [sys.executable, "-c", HOLDER_SCRIPT, str(self.slave)],
            stdin=subprocess.PIPE,
            stdout=subprocess.PIPE,
            pass_fds=(self.slave,),
            start_new_session=True,
        )
        if holder.stdout.readline() != b"held\n":
            raise OSError("the helper could not take the pseudo-terminal")
        return holder

    def _set_line(self, speed, two_stop_bits):
        attrs = termios.tcgetattr(self.slave)
        cflag = attrs[2] & ~termios.CSTOPB
        if two_stop_bits:
            cflag |= termios.CSTOPB
        attrs[2] = cflag
        attrs[4] = attrs[5] = speed
        termios.tcsetattr(self.slave, termios.TCSANOW, attrs)

    def settings(self):
        # Terminal settings asked of the master are those of the slave.
        attrs = termios.tcgetattr(self.master)
        cflag = attrs[2]
        parity = "N"
        if cflag & termios.PARENB:
            parity = "O" if cflag & termios.PARODD else "E"
        stop_bits = 2 if cflag & termios.CSTOPB else 1
        baud = BAUD_BY_SPEED.get(attrs[5], 0)
        return f"{baud} {DATA_BITS[cflag & termios.CSIZE]}{parity}{stop_bits}"

    def send(self, data):
        view = memoryview(data)
        while view:
            view = view[os.write(self.master, view):]

    def hang_up(self):
        if self.master >= 0:
            os.close(self.master)
            self.master = -1

    def close(self):
        self.hang_up()
        self.holder.stdin.close()
        try:
            self.holder.wait(timeout=10)
        except subprocess.TimeoutExpired:
            self.holder.kill()
            self.holder.wait()


def serve_session(connection, link_path):
    reader = connection.makefile("r", encoding="ascii", newline="\n")
    writer = connection.makefile("w", encoding="ascii", newline="\n")

    def answer(text):
        writer.write(text + "\n")
        writer.flush()

    session = None
    try:
        session = Session(link_path)
        answer("READY " + session.slave_path)
        for line in reader:
            words = line.split()
            if not words:
                continue
            if words[0] == "SEND" and len(words) in (2, 3):
                answer("OK")
                time.sleep(int(words[1]) / 1000.0)
                session.send(bytes.fromhex(words[2] if len(words) == 3 else ""))
            elif words == ["SETTINGS"]:
                answer(session.settings())
            elif words == ["HANGUP"]:
                session.hang_up()
                answer("OK")
            else:
                answer("ERROR unknown command: " + line.strip())
    except (OSError, ValueError) as failure:
        print(f"instrument driver: session failed: {failure}", file=sys.stderr)
        try:
            answer(f"ERROR {failure}")
        except OSError:
            pass
    finally:
        if session is not None:
            session.close()
        connection.close()


def serve(listener, link_path, stop):
    listener.settimeout(0.2)
    while not stop.is_set():
        try:
            connection, _ = listener.accept()
        except socket.timeout:
            continue
        except OSError:
            return
        connection.settimeout(None)
        serve_session(connection, link_path)


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--dosdevices", required=True, help="the Wine prefix's dosdevices folder")
    parser.add_argument("--port", default="COM5", help="the COM name the tests use")
    parser.add_argument("command", nargs=argparse.REMAINDER, help="-- then the command to run")
    args = parser.parse_args()
    command = args.command[1:] if args.command[:1] == ["--"] else args.command
    if not command:
        parser.error("no command given")

    link_path = os.path.join(args.dosdevices, args.port.lower())
    listener = socket.socket(socket.AF_INET, socket.SOCK_STREAM)
    listener.bind(("127.0.0.1", 0))
    listener.listen(1)
    stop = threading.Event()
    server = threading.Thread(target=serve, args=(listener, link_path, stop), daemon=True)
    server.start()

    environment = dict(os.environ)
    environment["TQR350_TEST_PORT"] = args.port
    environment["TQR350_TEST_INSTRUMENT"] = "127.0.0.1:%d" % listener.getsockname()[1]
    try:
        return subprocess.call(command, env=environment)
    finally:
        stop.set()
        server.join(timeout=5)
        listener.close()
        if os.path.islink(link_path):
            os.unlink(link_path)


if __name__ == "__main__":
    sys.exit(main())
