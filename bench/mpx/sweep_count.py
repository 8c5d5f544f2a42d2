#!/usr/bin/python3
"""Counts the groups of decoders' hex output (bench/mpx/sweep.sh) against the
clean transmission: a group is correct when all four blocks are received and
equal a group of the clean transmission, false when all four are received
and it equals none. For zelrds's output with error levels ("D311:1") it also
counts the groups the decoder uses: block B at level 0.
Usage: sweep_count.py --clean HEX --seconds S --row PREFIX [--header 0|1] NAME=HEX...
Prints CSV: signal,condition,snr_db,decoder,sent,correct,false,used_correct,used_false"""
import argparse
import csv
import sys

GROUP_RATE = 1187.5 / 104


def groups(path):
    """Each line's four blocks as (values, levels); None for a block not received."""
    out = []
    with open(path) as f:
        for line in f:
            parts = line.split()
            if len(parts) != 4:
                continue
            values, levels = [], []
            for p in parts:
                if p == "----":
                    values.append(None)
                    levels.append(None)
                else:
                    v, _, lvl = p.partition(":")
                    values.append(v.upper())
                    levels.append(int(lvl) if lvl else 0)
            out.append((tuple(values), levels))
    return out


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("--clean", required=True)
    ap.add_argument("--seconds", type=float, required=True)
    ap.add_argument("--row", required=True)
    ap.add_argument("--header", type=int, default=0)
    ap.add_argument("outputs", nargs="+")
    a = ap.parse_args()
    clean = {v for v, _ in groups(a.clean) if None not in v}
    w = csv.writer(sys.stdout, lineterminator="\n")
    if a.header:
        w.writerow(["signal", "condition", "snr_db", "decoder", "sent", "correct", "false",
                    "used_correct", "used_false"])
    sent = round(a.seconds * GROUP_RATE)
    for item in a.outputs:
        name, _, path = item.partition("=")
        correct = false = used_correct = used_false = 0
        for values, levels in groups(path):
            if None in values:
                continue
            ok = values in clean
            correct += ok
            false += not ok
            if levels[1] == 0:
                used_correct += ok
                used_false += not ok
        w.writerow(a.row.split(",") + [name, sent, correct, false, used_correct, used_false])


if __name__ == "__main__":
    main()
