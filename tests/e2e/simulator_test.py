"""The instrument simulator on a real pseudo-terminal: its arguments, the bytes of its bursts,
its command input and its ending.

Usage: simulator_test.py CASE   (TQR350_SIMULATOR names the simulator binary)
"""

import os
import re
import select
import signal
import subprocess
import sys
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from panel_harness import TestFailure, check, env_path, run_cases  # noqa: E402

REGULAR = b"A 1.5\r\nB 2.25\r\nC -0.5\r\nD 10\r\n"
VALUES = "1.5,2.25,-0.5,10"
TIMEOUT = 30


def start(*arguments, commands=False):
    process = subprocess.Popen([env_path("TQR350_SIMULATOR")] + list(arguments),
                               stdin=subprocess.PIPE if commands else subprocess.DEVNULL,
                               stdout=subprocess.PIPE, stderr=subprocess.PIPE)
    terminal = process.stdout.readline().decode().strip()
    check(terminal.startswith("/dev/"), "the first line names no terminal: %r" % terminal)
    return process, terminal


def read_until_hang_up(terminal):
    """Opens the terminal as the panel does and reads everything until the simulator hangs up."""
    fd = os.open(terminal, os.O_RDWR | os.O_NOCTTY)
    received = b""
    deadline = time.monotonic() + TIMEOUT
    try:
        while time.monotonic() < deadline:
            if not select.select([fd], [], [], 0.5)[0]:
                continue
            try:
                chunk = os.read(fd, 4096)
            except OSError:  # EIO: the other side is gone
                return received
            if not chunk:
                return received
            received += chunk
    finally:
        os.close(fd)
    raise TestFailure("no hang-up; received %r" % received)


def finish(process, expected_status=0):
    try:
        status = process.wait(TIMEOUT)
    except subprocess.TimeoutExpired:
        process.kill()
        raise TestFailure("the simulator did not end")
    stderr = process.stderr.read().decode(errors="replace")
    check(status == expected_status, "exit status %s, stderr: %s" % (status, stderr))
    return stderr


def arguments():
    refused = [
        ["--rate"], ["--rate", "0"], ["--rate", "fast"], ["--rate", "1001"], ["--rate", "nan"],
        ["--values", "1,2,3"], ["--values", "1,2,x,4"], ["--values", "1,2,3,4,5"], ["--values", "1,,3,4"],
        ["--values", "1,2,3,1e999"], ["--hangup-after", "0"], ["--hangup-after", "-1"],
        ["--fault-every", "0"], ["--seed", "x"], ["--bad-line", "--split"], ["--verbose"], ["extra"],
        ["--count-up"], ["--values", "1.234,1,1,1", "--count-up"], ["--line-gap", "0"], ["--line-gap"],
        ["--pause-after-line", "4"], ["--bursts-per-write", "1"], ["--line-gap", "5", "--bursts-per-write", "2"],
    ]
    for options in refused:
        result = subprocess.run([env_path("TQR350_SIMULATOR")] + options, stdout=subprocess.PIPE,
                                stderr=subprocess.PIPE, stdin=subprocess.DEVNULL, timeout=TIMEOUT)
        check(result.returncode == 2, "%s: exit status %s" % (options, result.returncode))
        check(result.stdout == b"", "%s: wrote %r on stdout" % (options, result.stdout))
        check(result.stderr.startswith(b"tqr350-simulator: "), "%s: no message: %r" % (options, result.stderr))

    result = subprocess.run([env_path("TQR350_SIMULATOR"), "--help"], stdout=subprocess.PIPE,
                            timeout=TIMEOUT)
    check(result.returncode == 0 and result.stdout.startswith(b"Usage: tqr350-simulator"),
          "--help: status %s, %r" % (result.returncode, result.stdout[:80]))


def bursts():
    bad = b"A 1.5\r\nB 2.25\r\nC ERR\r\nD 10\r\n"
    five = REGULAR + b"E 1.5\r\n"
    table = [
        (["--hangup-after", "2"], REGULAR * 2),
        (["--five-lines", "--hangup-after", "4"], REGULAR + five + REGULAR + five),
        (["--bad-line", "--fault-every", "3", "--hangup-after", "3"], REGULAR + REGULAR + bad),
        (["--split", "--fault-every", "1", "--hangup-after", "2"], REGULAR * 2),
        (["--pause-in-line", "--fault-every", "1", "--hangup-after", "2"], REGULAR * 2),
        # Every burst one hundredth up, written with two decimals.
        (["--count-up", "--hangup-after", "3"],
         b"".join(b"A 1.%02d\r\nB 2.%02d\r\nC -0.%02d\r\nD 10.%02d\r\n" % (50 + i, 25 + i, 50 - i, i)
                  for i in range(3))),
        # The same bytes in other writes; the rest of the last burst after a pause is never sent.
        (["--pause-after-line", "2", "--hangup-after", "3"], REGULAR * 2 + b"A 1.5\r\nB 2.25\r\n"),
        (["--bursts-per-write", "3", "--hangup-after", "2"], REGULAR * 6),
        (["--line-gap", "5", "--hangup-after", "2"], REGULAR * 2),
    ]
    for options, expected in table:
        process, terminal = start("--values", VALUES, "--rate", "50", *options)
        received = read_until_hang_up(terminal)
        check(received == expected, "%s: received %r" % (options, received))
        finish(process)

    # Garbage: eight lines a burst, each a tag, an ESC byte and random bytes without a line feed.
    process, terminal = start("--garbage", "--fault-every", "1", "--rate", "50", "--hangup-after", "3")
    lines = read_until_hang_up(terminal).split(b"\r\n")
    finish(process)
    check(lines.pop() == b"" and len(lines) == 24, "expected 24 garbage lines, got %d" % len(lines))
    check(all(line.startswith(b"G \x1b") and b"\n" not in line for line in lines), "bad garbage %r" % lines)
    check(len(set(lines)) > 1, "every garbage line is the same")

    # Noise: 4096 random bytes a burst, of every value, line feeds included.
    process, terminal = start("--noise", "--fault-every", "1", "--rate", "50", "--hangup-after", "3")
    noise = read_until_hang_up(terminal)
    finish(process)
    check(len(noise) == 3 * 4096, "expected 3 bursts of noise, got %d bytes" % len(noise))
    check(len(set(noise)) > 200 and b"\n" in noise, "not noise of every byte value: %r" % noise[:200])

    # Nothing piles up while nobody reads: at most the burst sent before the reader lagged
    # (two, should a tick look before the kernel has queued the previous burst).
    process, terminal = start("--values", VALUES, "--rate", "20")
    time.sleep(0.5)
    fd = os.open(terminal, os.O_RDWR | os.O_NOCTTY)
    try:
        time.sleep(0.5)
        waiting = os.read(fd, 4096) if select.select([fd], [], [], TIMEOUT)[0] else b""
    finally:
        os.close(fd)
    check(waiting in (REGULAR, REGULAR * 2), "unread bursts piled up: %r" % waiting)
    process.terminate()
    finish(process)

    # Drifting values: four tagged lines a burst, three decimals, moving in small steps.
    process, terminal = start("--rate", "200", "--seed", "7", "--hangup-after", "40")
    lines = read_until_hang_up(terminal).split(b"\r\n")
    finish(process)
    check(lines.pop() == b"" and len(lines) == 160, "expected 160 lines, got %d" % len(lines))
    columns = [[], [], [], []]
    for index, line in enumerate(lines):
        match = re.fullmatch(rb"([ABCD]) (-?\d+\.\d{3})", line)
        check(match and match.group(1) == b"ABCD"[index % 4:index % 4 + 1], "bad line %r" % line)
        columns[index % 4].append(float(match.group(2)))
    for values in columns:
        steps = [abs(b - a) for a, b in zip(values, values[1:])]
        check(len(set(values)) > 1, "a channel does not drift: %s" % values[:5])
        check(max(steps) < 0.05, "a channel jumps by %.3f" % max(steps))


def commands_and_signals():
    process, terminal = start("--commands", "--silent", "--values", VALUES, commands=True)
    fd = os.open(terminal, os.O_RDWR | os.O_NOCTTY)  # a reader is there from the start
    try:
        script = ["raw X 1\\r\\n", "raw \\x1b\\x7FZ\\xz\\r\\n", "values 5,6,7,8", "burst regular",
                  "nonsense", "values 1,2", "burst sideways", "burst five-lines", "bad B", "burst regular", "bad E",
                  "bad none", "long-line 9", "count", "hangup"]
        process.stdin.write("".join(line + "\n" for line in script).encode())
        process.stdin.flush()
        received = b""
        while True:
            if not select.select([fd], [], [], TIMEOUT)[0]:
                raise TestFailure("no hang-up after the commands; received %r" % received)
            try:
                chunk = os.read(fd, 4096)
            except OSError:
                break
            if not chunk:
                break
            received += chunk
    finally:
        os.close(fd)
    burst = b"A 5\r\nB 6\r\nC 7\r\nD 8\r\n"
    check(received == b"X 1\r\n" + b"\x1b\x7fZ\\xz\r\n" + burst + burst + b"E 5\r\n" + b"A 5\r\nB ERR\r\nC 7\r\nD 8\r\n"
          + b"7" * 9, "received %r" % received)
    stderr = finish(process)
    for complaint in ["unknown command 'nonsense'", "values wants four numbers", "burst wants regular", "bad wants A"]:
        check(complaint in stderr, "no complaint %r in %r" % (complaint, stderr))
    counted = process.stdout.read()
    check(counted == b"bursts sent: 3\n", "count printed %r" % counted)

    # The end of the command input ends the simulator.
    process, _ = start("--commands", commands=True)
    process.stdin.close()
    finish(process)

    for stop in (signal.SIGTERM, signal.SIGINT):
        process, _ = start()
        process.send_signal(stop)
        finish(process)


CASES = {
    "arguments": arguments,
    "bursts": bursts,
    "commands_and_signals": commands_and_signals,
}

if __name__ == "__main__":
    sys.exit(run_cases(CASES, sys.argv))
