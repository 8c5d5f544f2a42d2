#!/usr/bin/env python3
"""Deepest stack of a call, from GCC's call graphs (-fcallgraph-info=su).

Usage: stack_depth.py ROOT FILE.ci...

Sums the static frame sizes along the deepest call chain from ROOT. An
indirect call (a table of readers or handlers) is taken to reach any
function defined in the caller's own source file, which bounds the tables
of this library from above; the application callback, reached through
zel_rds_raise and ZEL_FmRDSRegister, is host code and is left out.
"""
import re
import sys

HOST_CALLERS = {"zel_rds_raise", "ZEL_FmRDSRegister"}
NODE = re.compile(r'node: \{ title: "([^"]+)" label: "([^"]*)"')
EDGE = re.compile(r'edge: \{ sourcename: "([^"]+)" targetname: "([^"]+)"')
FRAME = re.compile(r'\\n([^\\]+):\d+:\d+\\n(\d+) bytes \((static|dynamic[^)]*)\)')


def load(paths):
    frame, home, calls, notes = {}, {}, {}, []
    for path in paths:
        with open(path, encoding="utf-8", errors="replace") as f:
            text = f.read()
        for title, label in NODE.findall(text):
            m = FRAME.search(label)
            if m:
                home[title] = m.group(1)
                frame[title] = int(m.group(2))
                if m.group(3) != "static":
                    notes.append(f"{title}: {m.group(3)} frame")
        for src, dst in EDGE.findall(text):
            calls.setdefault(src, set()).add(dst)
    return frame, home, calls, notes


def deepest(root, frame, home, calls, until=None):
    """(bytes, chain) of the deepest chain from root; with `until`, only
    chains that end in that function count."""

    def walk(fn, path):
        if fn == until:
            return frame[fn], [fn]
        best, chain = (0, []) if until is None else (-1, [])
        for callee in calls.get(fn, ()):
            if callee == "__indirect_call":
                if fn in HOST_CALLERS:
                    continue
                targets = [t for t in frame if home.get(t) == home.get(fn)]
            else:
                targets = [callee]
            for t in targets:
                if t in path or t not in frame:
                    continue
                depth, sub = walk(t, path | {t})
                if depth > best:
                    best, chain = depth, sub
        if best < 0:
            return -1, []
        return frame.get(fn, 0) + best, [fn] + chain

    return walk(root, {root})


def main():
    if len(sys.argv) < 3:
        sys.exit(__doc__)
    root, paths = sys.argv[1], sys.argv[2:]
    frame, home, calls, notes = load(paths)
    if root not in frame:
        sys.exit(f"stack_depth: {root} not found")
    depth, chain = deepest(root, frame, home, calls)
    print(f"{root}: {depth} bytes of stack at most (the callback's own frames excluded)")
    for fn in chain:
        name = fn.split(":")[-1]
        print(f"  {frame[fn]:5d}  {name}")
    at_callback, chain = deepest(root, frame, home, calls, until="zel_rds_raise")
    if at_callback > 0:
        print(f"{root}: {at_callback} bytes in use when the callback is called, through "
              + " > ".join(fn.split(":")[-1] for fn in chain))
    for note in notes:
        print(f"  note: {note}")


if __name__ == "__main__":
    main()
