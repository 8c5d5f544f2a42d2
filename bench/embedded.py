#!/usr/bin/env python3
"""Figures of the bare-metal builds (bench/embedded.sh).

  embedded.py sizes BUILD_DIR
      flash (text + rodata) and RAM (data + bss) of the decoder and encoder
      objects of BUILD_DIR/libzelrds.a, and what the device test's link adds
      from the C library and the compiler's helpers for them.
  embedded.py count ELF GROUPS_DECODED GROUPS_ENCODED < TRACE
      executed instructions between the device test's bench_begin and
      bench_end calls in a qemu exec trace (-singlestep -d exec,nochain, one
      line per instruction), per group and per function (the profile). Only
      the traced range is logged: the library and the memory functions and
      helpers it calls, never the test's own callback or loops.
"""
import collections
import glob
import os
import re
import subprocess
import sys

NM = os.environ.get("NM", "arm-none-eabi-nm")
SIZE = os.environ.get("SIZE", "arm-none-eabi-size")


def berkeley(objs):
    """(text, data, bss) summed over objs; Berkeley text includes rodata."""
    out = subprocess.run([SIZE, *objs], capture_output=True, text=True, check=True).stdout
    t = d = b = 0
    for line in out.splitlines()[1:]:
        f = line.split()
        t, d, b = t + int(f[0]), d + int(f[1]), b + int(f[2])
    return t, d, b


# Map lines of an input section: " .text.name  0xADDR  0xSIZE  archive(member)".
MAP_INPUT = re.compile(r"^\s*(\.text\S*|\.rodata\S*)?\s+0x([0-9a-f]+)\s+0x([0-9a-f]+)\s+(\S+\.a)\((\S+)\)$")


def linked_helpers(map_path):
    """Bytes of code that the link takes from libc_nano.a and libgcc.a, by member."""
    sizes = collections.Counter()
    section = None
    with open(map_path, encoding="utf-8", errors="replace") as f:
        for line in f:
            head = re.match(r"^\s*(\.text\S*)\s*$", line)
            if head:
                section = head.group(1)
                continue
            m = MAP_INPUT.match(line)
            if not m:
                continue
            sec = m.group(1) or section
            archive = os.path.basename(m.group(4))
            if sec and sec.startswith(".text") and archive in ("libc_nano.a", "libgcc.a"):
                sizes[f"{archive}({m.group(5)})"] += int(m.group(3), 16)
            section = None
    return sizes


def sizes(build):
    objdir = os.path.join(build, "CMakeFiles", "zelrds_static.dir")
    print(f"{'half':8} {'flash':>6} {'RAM':>5}   (bytes; flash = text + rodata, RAM = data + bss)")
    total_flash = total_ram = 0
    for half in ("decoder", "encoder"):
        t, d, b = berkeley(sorted(glob.glob(os.path.join(objdir, half, "*.obj"))))
        print(f"{half:8} {t:6d} {d + b:5d}")
        total_flash, total_ram = total_flash + t, total_ram + d + b
    print(f"{'both':8} {total_flash:6d} {total_ram:5d}")
    helpers = linked_helpers(os.path.join(build, "tests", "embedded", "zelrds_device_test.elf.map"))
    lib = {k: v for k, v in helpers.items() if "strlen" not in k}  # strlen: the test's own
    print(f"linked from the C library and libgcc for the library: {sum(lib.values())} bytes"
          f" ({', '.join(f'{k.split(chr(40))[1][:-1]} {v}' for k, v in sorted(lib.items()))})")


def symbols(elf):
    """Sorted (address, name) of the ELF's functions; the Thumb bit cleared."""
    out = subprocess.run([NM, "-n", "-C", elf], capture_output=True, text=True, check=True).stdout
    syms = []
    for line in out.splitlines():
        f = line.split(maxsplit=2)
        if len(f) == 3 and f[1] in "tTwW":
            # Demangled: "void (anonymous namespace)::update<unsigned char>(...)".
            name = f[2].replace("(anonymous namespace)::", "").split("(", 1)[0]
            name = re.sub(r"^\w+ (?=\w+<)", "", name)
            syms.append((int(f[0], 16) & ~1, name))
    return syms


def count(elf, decoded, encoded):
    import bisect
    syms = symbols(elf)
    addrs = [a for a, _ in syms]
    begin = next(a for a, n in syms if n == "bench_begin")
    end = next(a for a, n in syms if n == "bench_end")
    phases, per_fn = [], []
    active, n, fns = False, 0, collections.Counter()
    for line in sys.stdin:
        if not line.startswith("Trace"):
            continue
        pc = int(line.split("[", 1)[1].split("/", 2)[1], 16)
        if pc == begin:
            active, n, fns = True, 0, collections.Counter()
        elif pc == end:
            if active:
                phases.append(n)
                per_fn.append(fns)
            active = False
        elif active:
            n += 1
            fns[syms[bisect.bisect_right(addrs, pc) - 1][1]] += 1
    if len(phases) != 2:
        sys.exit(f"embedded.py: expected 2 measured phases, found {len(phases)}")
    for name, groups, total, fns in (("decode", decoded, phases[0], per_fn[0]),
                                     ("encode", encoded, phases[1], per_fn[1])):
        print(f"{name}: {total} instructions for {groups} groups = {total / groups:.1f} per group")
        top = ", ".join(f"{fn} {c / groups:.1f}" for fn, c in fns.most_common(int(os.environ.get("ZELRDS_PROFILE_TOP", "12"))))
        print(f"  per group by function: {top}")


def main():
    if len(sys.argv) == 3 and sys.argv[1] == "sizes":
        sizes(sys.argv[2])
    elif len(sys.argv) == 5 and sys.argv[1] == "count":
        count(sys.argv[2], int(sys.argv[3]), int(sys.argv[4]))
    else:
        sys.exit(__doc__)


if __name__ == "__main__":
    main()
