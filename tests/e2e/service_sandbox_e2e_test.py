"""The logger service's sandbox against what the logger really does. There is no systemd as
PID 1 here to run the unit, so the logger runs under strace, recording and publishing to
Debian's mosquitto until SIGTERM, and every system call and socket family it used must be one
that the unit (packaging/tqr350-logger@.service) lets through. The unit's exposure as
systemd-analyze rates it must stay at 2.0 or lower.

Usage: service_sandbox_e2e_test.py CASE
"""

import os
import re
import shutil
import signal
import subprocess
import sys
import tempfile

from logger_e2e_test import PREFIX, READINGS, STATUS, LoggerRun
from mqtt_broker import Broker, Subscriber
from panel_harness import WAIT, TestFailure, check, env_path, run_cases, wait_until

MOST_EXPOSURE = 2.0


def unit_settings(name):
    """The values of every NAME= line of the unit, in order."""
    with open(env_path("TQR350_SERVICE_UNIT")) as stream:
        return [line.split("=", 1)[1].strip() for line in stream if line.startswith(name + "=")]


def systemd_analyze():
    """The systemd-analyze program, or None (the case is skipped with a line saying so)."""
    program = shutil.which("systemd-analyze")
    if not program:
        print("SKIP: systemd-analyze is not installed (Debian package systemd)")
    return program


def syscalls_of(group, analyze, seen=None):
    """The system calls of a systemd group such as @system-service, nested groups expanded."""
    seen = set() if seen is None else seen
    if group in seen:
        return set()
    seen.add(group)
    listing = subprocess.run([analyze, "--no-pager", "syscall-filter", group], stdout=subprocess.PIPE, check=True,
                             timeout=WAIT, text=True).stdout
    calls = set()
    for line in listing.splitlines()[1:]:
        entry = line.strip()
        if entry.startswith("@"):
            calls |= syscalls_of(entry, analyze, seen)
        elif entry and not entry.startswith("#"):
            calls.add(entry)
    return calls


def allowed_syscalls(analyze):
    """What the unit's SystemCallFilter= lines let through: the allow lists, less the ~ lists."""
    allowed, denied = set(), set()
    for value in unit_settings("SystemCallFilter"):
        target = denied if value.startswith("~") else allowed
        for item in value.lstrip("~").split():
            target |= syscalls_of(item, analyze) if item.startswith("@") else {item}
    check(allowed, "the unit has no system call allow list")
    return allowed - denied


def traced_calls(trace_file):
    """The system call names and the socket families in an strace -f output file."""
    calls, families = set(), set()
    with open(trace_file, errors="replace") as stream:
        for line in stream:
            match = re.match(r"^\d+\s+(?:<\.\.\. )?([a-z_0-9]+)[( ]", line)
            if match:
                calls.add(match.group(1))
            family = re.match(r"^\d+\s+socket\((AF_[A-Z0-9]+)", line)
            if family:
                families.add(family.group(1))
    return calls, families


def tracee_of(strace):
    """The pid of the program strace started (its only child)."""
    children = "/proc/%d/task/%d/children" % (strace.pid, strace.pid)
    pids = []
    wait_until("strace to start the logger", lambda: bool(pids.extend(open(children).read().split()) or pids))
    return int(pids[0])


def unit_exposure_is_at_most_2():
    """systemd-analyze security, offline, on the unit as shipped."""
    analyze = systemd_analyze()
    if not analyze:
        return
    result = subprocess.run([analyze, "--no-pager", "security", "--offline=true", env_path("TQR350_SERVICE_UNIT")],
                            stdout=subprocess.PIPE, stderr=subprocess.STDOUT, text=True, timeout=WAIT)
    level = re.search(r"Overall exposure level for \S+: ([0-9.]+)", result.stdout)
    check(level, "no exposure level in:\n%s" % result.stdout)
    check(float(level.group(1)) <= MOST_EXPOSURE,
          "exposure %s, more than %.1f:\n%s" % (level.group(1), MOST_EXPOSURE, result.stdout))


def logger_stays_inside_the_sandbox():
    """Recording and publishing until SIGTERM, the logger makes no call the filter refuses and
    opens no socket of a family the unit does not allow; it still ends cleanly."""
    analyze = systemd_analyze()
    if not analyze:
        return
    allowed = allowed_syscalls(analyze)
    families = set(" ".join(unit_settings("RestrictAddressFamilies")).split())
    work = tempfile.mkdtemp(prefix="tqr350-sandbox-")
    broker = Broker()
    run = subscriber = None
    try:
        subscriber = Subscriber(broker.start(), READINGS)
        trace = os.path.join(work, "trace")
        csv = os.path.join(work, "rows.csv")
        # LeakSanitizer cannot work under ptrace: a sanitizer build runs without it here.
        no_leak_check = "ASAN_OPTIONS=%s:detect_leaks=0" % os.environ.get("ASAN_OPTIONS", "")
        run = LoggerRun(["--record", csv, "--publish", broker.url(PREFIX)],
                        wrapper=[shutil.which("strace") or "strace", "-f", "-qq", "-o", trace, "-E", no_leak_check])
        subscriber.wait_for_readings(READINGS, 5)
        os.kill(tracee_of(run.logger), signal.SIGTERM)
        status = run.logger.wait(WAIT)
        check(status == 0, "exit status %s under strace; stderr:\n%s" % (status, run.stderr.dump()))
        broker.wait_for_retained(STATUS, b"offline")
        check(os.path.getsize(csv) > 0, "nothing recorded")
        calls, used_families = traced_calls(trace)
        check("openat" in calls and "connect" in calls, "the trace lacks the logger's calls: %r" % sorted(calls))
        refused = sorted(calls - allowed)
        check(not refused, "calls the unit's SystemCallFilter= refuses: %s" % ", ".join(refused))
        check(used_families <= families, "socket families %r, the unit allows %r" % (used_families, families))
    finally:
        for part in (run, subscriber, broker):
            if part:
                part.close()
        shutil.rmtree(work, ignore_errors=True)


CASES = {case.__name__: case for case in [unit_exposure_is_at_most_2, logger_stays_inside_the_sandbox]}

if __name__ == "__main__":
    sys.exit(run_cases(CASES, sys.argv))
