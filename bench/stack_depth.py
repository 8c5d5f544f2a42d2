#!/usr/bin/env python3
"""Deepest stack of a call, from GCC's call graphs (-fcallgraph-info=su).

Usage: stack_depth.py ROOT FILE.ci...

Sums the static frame sizes along the deepest call chain from ROOT. An
indirect call (a table of readers, handlers or group writers) is taken to
reach any function whose address the caller's object file stores in its data
(read from the relocations of FILE.o beside FILE.ci), which are the entries
of its tables. The application callback, reached through zel_rds_raise and
ZEL_FmRDSRegister, is host code and is left out.
"""
import re
import subprocess
import sys

HOST_CALLERS = {"zel_rds_raise", "ZEL_FmRDSRegister"}
NODE = re.compile(r'node: \{ title: "([^"]+)" label: "([^"]*)"')
EDGE = re.compile(r'edge: \{ sourcename: "([^"]+)" targetname: "([^"]+)"')
FRAME = re.compile(r'\\n[^\\]+:\d+:\d+\\n(\d+) bytes \((static|dynamic[^)]*)\)')
SECTION = re.compile(r'^\s*\[\s*(\d+)\]\s+(\S+)')
SYMBOL = re.compile(r'^\s*\d+:\s+([0-9a-f]+)\s+\d+\s+FUNC\s+\S+\s+\S+\s+(\d+)\s+(\S+)')
RELOC_SECTION = re.compile(r"^Relocation section '(\S+)'")
RELOC = re.compile(r'^[0-9a-f]+\s+[0-9a-f]+\s+\S+\s+[0-9a-f]+\s+(\S+) \+ ([0-9a-f]+)')


def readelf(flag, obj):
    return subprocess.run(["readelf", flag, "-W", obj], capture_output=True, text=True,
                          check=True).stdout.splitlines()


def address_taken(obj):
    """Names of the functions whose address the object's data holds."""
    sections = {m.group(2): m.group(1) for m in map(SECTION.match, readelf("-S", obj)) if m}
    funcs = [m.groups() for m in map(SYMBOL.match, readelf("-s", obj)) if m]
    taken, in_data = set(), False
    for line in readelf("-r", obj):
        head = RELOC_SECTION.match(line)
        if head:
            in_data = head.group(1).startswith((".rela.data", ".rela.rodata"))
            continue
        m = RELOC.match(line) if in_data else None
        if not m:
            continue
        sym, addend = m.group(1), int(m.group(2), 16)
        if sym in sections:  # section-relative: a local function at that offset
            taken |= {name for value, ndx, name in funcs
                      if ndx == sections[sym] and int(value, 16) == addend}
        else:
            taken.add(sym)
    return taken


def load(paths):
    frame, calls, table_of, notes = {}, {}, {}, []
    for path in paths:
        with open(path, encoding="utf-8", errors="replace") as f:
            text = f.read()
        taken = address_taken(path[: -len(".ci")] + ".o")
        for title, label in NODE.findall(text):
            m = FRAME.search(label)
            if not m:
                continue
            frame[title] = int(m.group(1))
            table_of[title] = taken
            if m.group(2) != "static":
                notes.append(f"{title}: {m.group(2)} frame")
        for src, dst in EDGE.findall(text):
            calls.setdefault(src, set()).add(dst)
    # Titles of local functions carry their file: "path:mangled name".
    by_symbol = {title.split(":")[-1]: title for title in frame}
    for title, taken in table_of.items():
        table_of[title] = {by_symbol[s] for s in taken if s in by_symbol}
    return frame, calls, table_of, notes


def deepest(root, frame, calls, table_of, until=None):
    """(bytes, chain) of the deepest chain from root; with `until`, only
    chains that end in that function count."""

    def walk(fn, path):
        if fn == until:
            return frame[fn], [fn]
        best, chain = (0, []) if until is None else (-1, [])
        for callee in calls.get(fn, ()):
            if callee == "__indirect_call":
                targets = () if fn in HOST_CALLERS else table_of.get(fn, ())
            else:
                targets = (callee,)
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
    frame, calls, table_of, notes = load(paths)
    if root not in frame:
        sys.exit(f"stack_depth: {root} not found")
    depth, chain = deepest(root, frame, calls, table_of)
    print(f"{root}: {depth} bytes of stack at most (the callback's own frames excluded)")
    for fn in chain:
        print(f"  {frame[fn]:5d}  {fn.split(':')[-1]}")
    at_callback, chain = deepest(root, frame, calls, table_of, until="zel_rds_raise")
    if at_callback > 0:
        print(f"{root}: {at_callback} bytes in use when the callback is called, through "
              + " > ".join(fn.split(":")[-1] for fn in chain))
    for note in notes:
        print(f"  note: {note}")


if __name__ == "__main__":
    main()
