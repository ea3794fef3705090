#!/usr/bin/env python3
"""Prints an APT deb-src entry (deb822) for Debian 12's main component.

It takes the archive and the signing key of the machine's own bookworm "deb" entry, so the new
entry points at the same mirror and APT sees no conflicting Signed-By for it. Exits 1 when the
machine has no bookworm entry to copy from.
"""

import re
import subprocess
import sys

SUITE = "bookworm"


def bookworm_entry():
    """(archive URI, "file:line" of its entry) of the first bookworm main binary entry."""
    listing = subprocess.run(
        ["apt-get", "indextargets", "--format", "$(REPO_URI) $(SOURCESENTRY)",
         "Identifier: Packages", "Release: " + SUITE, "Component: main"],
        stdout=subprocess.PIPE, check=True, text=True, timeout=60).stdout.split("\n")
    for line in listing:
        words = line.split()
        if len(words) == 2:
            return words[0], words[1]
    return None


def signed_by(entry):
    """The Signed-By value of the entry at "file:line", or None."""
    path, _, line_number = entry.rpartition(":")
    try:
        with open(path, encoding="utf-8") as source_file:
            lines = source_file.read().split("\n")
    except OSError:
        return None
    start = int(line_number) - 1 if line_number.isdigit() else 0
    if path.endswith(".sources"):
        for line in lines[start:]:
            if not line.strip():
                break  # the stanza ends at a blank line
            match = re.match(r"(?i)signed-by:\s*(\S.*)$", line)
            if match:
                return match.group(1).strip()
        return None
    match = re.search(r"signed-by=([^\s\]]+)", lines[start] if start < len(lines) else "")
    return match.group(1) if match else None


def main():
    entry = bookworm_entry()
    if entry is None:
        print("no bookworm entry in APT's sources to take the archive from", file=sys.stderr)
        return 1
    uri, where = entry
    print("Types: deb-src")
    print("URIs: " + uri)
    print("Suites: " + SUITE)
    print("Components: main")
    key = signed_by(where)
    if key:
        print("Signed-By: " + key)
    return 0


if __name__ == "__main__":
    sys.exit(main())
