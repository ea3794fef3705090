#!/usr/bin/env python3
"""The folders under src/ keep the layers that docs/architecture.md gives: each folder includes
only from folders of a lower layer that its row names, every folder has a row, and no two
parts (a header with its bodies) include each other, directly or round a longer circle.
Prints one line for each fault and exits 1 when there is one.
Usage: layers_test.py SOURCE_DIR"""
import re
import sys
from pathlib import Path

ROW = re.compile(r"^\|\s*(\d+)\s*\|\s*`([a-z_]+)/`\s*\|.*\|\s*([^|]*)\|\s*$")
INCLUDE = re.compile(r'^\s*#\s*include\s+"([^"]+)"', re.M)
SOURCE_SUFFIXES = {".cpp", ".hpp", ".h", ".inc"}


def layer_table(architecture):
    """{folder: (layer, set of folders it may include, or None for every lower one)}."""
    table = {}
    for line in architecture.read_text(encoding="utf-8").splitlines():
        match = ROW.match(line)
        if not match:
            continue
        layer, folder, allowed = int(match.group(1)), match.group(2), match.group(3)
        allowed = re.sub(r"\([^)]*\)", "", allowed)
        if "everything below" in allowed:
            table[folder] = (layer, None)
        else:
            names = {name.strip() for name in allowed.replace("nothing of ours", "").split(",")}
            table[folder] = (layer, {name for name in names if name})
    return table


def part_of(path, src):
    """A header and the body beside it are one part ("panel/views/trend_view")."""
    relative = path.relative_to(src).with_suffix("")
    return relative.as_posix()


def main():
    root = Path(sys.argv[1])
    src = root / "src"
    table = layer_table(root / "docs" / "architecture.md")
    faults = []
    if not table:
        faults.append("docs/architecture.md: no table of layers found")
    files = sorted(p for p in src.rglob("*") if p.suffix in SOURCE_SUFFIXES)
    graph = {}
    for path in files:
        folder = path.relative_to(src).parts[0]
        if folder not in table:
            faults.append(f"src/{folder}/ has no row in docs/architecture.md")
            table[folder] = (0, set())
        layer, allowed = table[folder]
        part = part_of(path, src)
        for included in INCLUDE.findall(path.read_text(encoding="utf-8", errors="replace")):
            target = included.split("/")[0]
            if (src / included).exists():
                graph.setdefault(part, set()).add(Path(included).with_suffix("").as_posix())
            if target == folder or target not in table:
                continue
            target_layer = table[target][0]
            if target_layer >= layer:
                faults.append(f"{path.relative_to(root)}: includes {included}, of layer {target_layer}, "
                              f"from layer {layer}")
            elif allowed is not None and target not in allowed:
                faults.append(f"{path.relative_to(root)}: includes {included}, but docs/architecture.md "
                              f"does not name {target}/ among what {folder}/ includes from")
    faults += circles(graph)
    for fault in faults:
        print(fault)
    sys.exit(1 if faults else 0)


def circles(graph):
    """One line for each circle of parts that include each other."""
    found, state, stack = [], {}, []

    def visit(part):
        state[part] = "open"
        stack.append(part)
        for other in sorted(graph.get(part, ())):
            if other == part:
                continue
            if state.get(other) == "open":
                found.append("these include each other: " + " -> ".join(stack[stack.index(other):] + [other]))
            elif other not in state:
                visit(other)
        stack.pop()
        state[part] = "done"

    for part in sorted(graph):
        if part not in state:
            visit(part)
    return found


if __name__ == "__main__":
    main()
