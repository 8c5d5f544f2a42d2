#!/usr/bin/env python3
"""Measures `zelrds decode` against redsea, an independent RDS decoder.

For every capture in the real-data folder that has redsea's JSON Lines
beside it (redsea/<file>.jsonl), both outputs are reduced to the distinct
values of PS, RadioText (complete texts, trailing spaces trimmed), clock time
and EON PIs, per file. Precision is the share of the tool's values that
redsea also has; recall the share of redsea's values that the tool finds.
Non-ASCII characters compare as equal to each other (both decoders convert
the RDS character set, and may differ on a few positions).

Usage: compare_redsea.py [--tool build/tools/zelrds] [--data ../shared/data/real]
                         [--verbose] [--check]
--check exits 1 unless the default output keeps precision >= 95 % and its
recall within 3 points of --raw. ZELRDS_DECODE_ARGS adds options to every
decode (for example "--chunk 12").
"""
import argparse
import json
import os
import subprocess
import sys

EXTRA = os.environ.get("ZELRDS_DECODE_ARGS", "").split()
KINDS = ("ps", "radiotext", "clock_time", "eon_pi")


def norm(s):
    return "".join(c if ord(c) < 128 else "\u00bf" for c in s)


def redsea_values(path):
    vals = {k: set() for k in KINDS}
    with open(path, encoding="utf-8") as f:
        for line in f:
            try:
                o = json.loads(line)
            except ValueError:
                continue
            if "ps" in o:
                vals["ps"].add(norm(o["ps"]))
            if "radiotext" in o:
                vals["radiotext"].add(norm(o["radiotext"].rstrip()))
            if "clock_time" in o:
                vals["clock_time"].add(o["clock_time"])
            on = o.get("other_network")
            if isinstance(on, dict) and "pi" in on:
                vals["eon_pi"].add(on["pi"].upper().replace("0X", "0x"))
    return vals


def tool_values(tool, path, raw, rbds):
    cmd = [tool, "decode", path] + EXTRA
    if raw:
        cmd.append("--raw")
    if rbds:
        cmd.append("--rbds")
    out = subprocess.run(cmd, check=False, capture_output=True, text=True).stdout
    vals = {k: set() for k in KINDS}
    for line in out.splitlines():
        o = json.loads(line)
        e = o["event"]
        if e == "ps":
            vals["ps"].add(norm(o["ps"]))
        elif e == "radiotext" and o.get("complete"):
            vals["radiotext"].add(norm(o["radiotext"].rstrip()))
        elif e == "clock_time" and o.get("clock_time"):
            vals["clock_time"].add(o["clock_time"])
        elif e == "eon":
            vals["eon_pi"].add(o["pi_on"])
    return vals


def main():
    here = os.path.dirname(os.path.abspath(__file__))
    ap = argparse.ArgumentParser(description=__doc__.split("\n")[0])
    ap.add_argument("--tool", default=os.path.join(here, "..", "build", "tools", "zelrds"))
    ap.add_argument("--data", default=os.path.join(here, "..", "..", "shared", "data", "real"))
    ap.add_argument("--verbose", action="store_true")
    ap.add_argument("--check", action="store_true")
    args = ap.parse_args()

    peer_dir = os.path.join(args.data, "redsea")
    files = sorted(f for f in os.listdir(args.data) if f.endswith(".hex")
                   and os.path.exists(os.path.join(peer_dir, f + ".jsonl")))
    if not files:
        print("no captures with redsea output in", args.data)
        return 0
    totals = {}
    for raw in (False, True):
        t = {k: [0, 0, 0] for k in KINDS}  # ours, redsea, both
        for f in files:
            rbds = f.startswith(("us_", "ca_"))
            peer = redsea_values(os.path.join(peer_dir, f + ".jsonl"))
            ours = tool_values(args.tool, os.path.join(args.data, f), raw, rbds)
            for k in KINDS:
                both = ours[k] & peer[k]
                t[k][0] += len(ours[k])
                t[k][1] += len(peer[k])
                t[k][2] += len(both)
                if args.verbose and (ours[k] - peer[k] or peer[k] - ours[k]):
                    mode = "raw" if raw else "default"
                    for v in sorted(ours[k] - peer[k]):
                        print(f"  {mode} {f} {k}: only zelrds: {v!r}")
                    for v in sorted(peer[k] - ours[k]):
                        print(f"  {mode} {f} {k}: only redsea: {v!r}")
        totals[raw] = t

    def pct(a, b):
        return 100.0 * a / b if b else 100.0

    print(f"{len(files)} captures; distinct values per file, zelrds against redsea")
    print(f"{'':10} {'mode':8} {'zelrds':>7} {'redsea':>7} {'both':>6} {'precision':>10} {'recall':>8}")
    summary = {}
    for raw in (False, True):
        mode = "--raw" if raw else "default"
        all_ours = all_peer = all_both = 0
        for k in KINDS:
            o, p, b = totals[raw][k]
            all_ours, all_peer, all_both = all_ours + o, all_peer + p, all_both + b
            print(f"{k:10} {mode:8} {o:7} {p:7} {b:6} {pct(b, o):9.1f}% {pct(b, p):7.1f}%")
        summary[raw] = (pct(all_both, all_ours), pct(all_both, all_peer))
        print(f"{'all':10} {mode:8} {all_ours:7} {all_peer:7} {all_both:6} "
              f"{summary[raw][0]:9.1f}% {summary[raw][1]:7.1f}%")
    ok = summary[False][0] >= 95.0 and summary[True][1] - summary[False][1] <= 3.0
    print("default output: precision %.1f %%, recall %.1f %% (--raw %.1f %%): %s" %
          (summary[False][0], summary[False][1], summary[True][1], "ok" if ok else "NOT MET"))
    return 0 if ok or not args.check else 1


if __name__ == "__main__":
    sys.exit(main())
