"""Checks of tqr350.exe from the zip that need no instrument: its application icon, and a failed
start that has no console to say why (started as Explorer starts it) shown in a message box.
panel_wine_test.py runs them with its other cases."""

import os
import re
import shutil
import subprocess
import tempfile

from panel_harness import WAIT, PrivateDisplay, check, wait_until

MESSAGE_BOX_TITLE = "TQR350 front panel"
RT_ICON, RT_GROUP_ICON = 3, 14


def resources(exe):
    """(type, data) of each resource of exe, read from the .res file that windres makes of it."""
    with tempfile.TemporaryDirectory(prefix="tqr350-res-") as work:
        res = os.path.join(work, "tqr350.res")
        windres = shutil.which("x86_64-w64-mingw32-windres") or "windres"
        subprocess.run([windres, "-i", exe, "-O", "res", "-o", res], stdout=subprocess.PIPE,
                       stderr=subprocess.PIPE, timeout=WAIT, check=True)
        with open(res, "rb") as file:
            data = file.read()
    found, offset = [], 0
    while offset + 8 <= len(data):
        size = int.from_bytes(data[offset:offset + 4], "little")
        header = int.from_bytes(data[offset + 4:offset + 8], "little")
        kind = data[offset + 8:offset + 12]
        numbered = kind[:2] == b"\xff\xff"  # a numbered type, not a named one
        found.append((int.from_bytes(kind[2:4], "little") if numbered else None,
                      data[offset + header:offset + header + size]))
        offset = (offset + header + size + 3) & ~3
    return found


def exe_carries_the_application_icon(folder, icons_folder):
    """One icon group whose pictures are exactly the application icons, so Explorer shows it."""
    found = resources(os.path.join(folder, "tqr350.exe"))
    groups = [data for kind, data in found if kind == RT_GROUP_ICON]
    icons = sorted(data for kind, data in found if kind == RT_ICON)
    pictures = []
    for name in sorted(os.listdir(icons_folder)):
        if re.fullmatch(r"tqr350_\d+\.png", name):
            with open(os.path.join(icons_folder, name), "rb") as picture:
                pictures.append(picture.read())
    check(len(pictures) >= 4, "no application icons in %s" % icons_folder)
    check(len(groups) == 1, "tqr350.exe has %d icon groups" % len(groups))
    check(int.from_bytes(groups[0][4:6], "little") == len(pictures), "the icon group lists another count")
    check(icons == sorted(pictures), "the icons in tqr350.exe are not the application icons")


def start_up_failure_shows_a_message_box(folder, wine):
    """tqr350.exe alone, without medias\\ and fonts\\, started through the shell as Explorer
    starts it: no console, so its reason comes in a message box, and the program ends with
    status 1 once the box is closed."""
    display = PrivateDisplay()
    work = tempfile.mkdtemp(prefix="tqr350-alone-")
    environment = dict(os.environ, DISPLAY=display.name)
    start = None
    try:
        exe = os.path.join(work, "tqr350.exe")
        shutil.copy2(os.path.join(folder, "tqr350.exe"), exe)
        start = subprocess.Popen([wine, "start", "/wait", "/unix", exe], cwd=work, stdin=subprocess.DEVNULL,
                                 stdout=subprocess.PIPE, stderr=subprocess.PIPE, env=environment)

        def message_box():
            check(start.poll() is None, "the program ended with status %s and no message box" % start.returncode)
            found = subprocess.run(["xdotool", "search", "--onlyvisible", "--name", "^%s$" % MESSAGE_BOX_TITLE],
                                   stdout=subprocess.PIPE, stderr=subprocess.DEVNULL, env=environment, timeout=WAIT)
            return found.stdout.split()[:1]
        box = wait_until("the message box", message_box)[0].decode()
        check(start.poll() is None, "the program did not wait for the message box to be closed")
        subprocess.run(["xdotool", "key", "--window", box, "Return"], env=environment, timeout=WAIT, check=True)
        output, errors = start.communicate(timeout=WAIT)
        check(start.returncode == 1, "exit status %s after the message box" % start.returncode)
        check(b"Failed to load" not in output + errors, "the reason went to a console: %r" % (output + errors))
    finally:
        if start is not None and start.poll() is None:
            start.kill()
            start.wait()
        display.close()
        shutil.rmtree(work, ignore_errors=True)
