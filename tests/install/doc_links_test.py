#!/usr/bin/env python3
"""Every relative link and picture in README.md, docs/*.md and benchmarks/README.md names a file
that exists, and a link's #anchor names a heading of its page (as the forge's renderer makes
anchors of headings). Prints one line for each broken link and exits 1 when there is one.
Usage: doc_links_test.py SOURCE_DIR"""
import functools
import re
import sys
from pathlib import Path

LINK = re.compile(r"!?\[[^\]]*\]\(([^)\s]+)\)")
FENCE = re.compile(r"^\s*(```|~~~)")


def prose_lines(text):
    """The lines outside fenced code blocks, with their numbers."""
    in_code = False
    for number, line in enumerate(text.splitlines(), 1):
        if FENCE.match(line):
            in_code = not in_code
            continue
        if not in_code:
            yield number, line


def anchor_of(heading):
    text = heading.strip().lower().replace("`", "")
    text = re.sub(r"[^\w\- ]", "", text)
    return text.replace(" ", "-")


@functools.lru_cache(maxsize=None)
def anchors(page):
    found = set()
    for _, line in prose_lines(page.read_text(encoding="utf-8")):
        match = re.match(r"#{1,6}\s+(.*)", line)
        if match:
            base = anchor_of(match.group(1))
            anchor, n = base, 1
            while anchor in found:  # a repeated heading gets -1, -2...
                anchor, n = f"{base}-{n}", n + 1
            found.add(anchor)
    return found


def broken_links(root):
    pages = [root / "README.md", root / "benchmarks" / "README.md", *sorted((root / "docs").glob("*.md"))]
    for page in pages:
        for number, line in prose_lines(page.read_text(encoding="utf-8")):
            for target in LINK.findall(line):
                if re.match(r"[a-z][a-z0-9+.-]*:", target):  # https:, mailto:
                    continue
                path, _, anchor = target.partition("#")
                named = (page.parent / path).resolve() if path else page
                where = f"{page.relative_to(root)}:{number}: {target}"
                if not named.exists():
                    yield f"{where}: no such file"
                    continue
                if anchor and named.suffix == ".md" and anchor not in anchors(named):
                    yield f"{where}: no heading with that anchor"


def main():
    root = Path(sys.argv[1])
    broken = list(broken_links(root))
    for line in broken:
        print(f"broken link: {line}")
    if broken:
        return 1
    print("documentation links: ok")
    return 0


if __name__ == "__main__":
    sys.exit(main())
