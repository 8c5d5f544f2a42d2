#!/usr/bin/python3
"""Block error rate against SNR (CSV of bench/mpx/bler.sh): a Markdown table,
the SNR at which each decoder reaches 1 %, and a PNG plot.
Usage: bler_plot.py CSV PNG [TITLE [XLABEL]]
With an XLABEL the first column is that quantity (e.g. the CNR of an FM
link) and the Eb/N0 column is left out of the table."""
import csv
import math
import sys

import matplotlib

matplotlib.use("Agg")
import matplotlib.pyplot as plt  # noqa: E402


def crossing(snr, bler, target=0.01):
    """SNR where the block error rate falls through target, interpolated in
    log(BLER) between the two points around it."""
    for i in range(len(snr) - 1):
        a, b = bler[i], bler[i + 1]
        if a >= target > b:
            la = math.log10(max(a, 1e-6))
            lb = math.log10(max(b, 1e-6))
            t = (math.log10(target) - la) / (lb - la)
            return snr[i] + t * (snr[i + 1] - snr[i])
    return None


def main():
    rows = sorted(csv.DictReader(open(sys.argv[1])), key=lambda r: float(r["snr_db"]))
    snr = [float(r["snr_db"]) for r in rows]
    ours = [float(r["ours"]) for r in rows]
    theirs = [float(r["redsea"]) for r in rows]
    xlabel = sys.argv[4] if len(sys.argv) > 4 else None
    if xlabel:
        print("| %s | zelrds BLER | redsea BLER |" % xlabel)
        print("|---:|---:|---:|")
        for r in rows:
            print("| %s | %.4f | %.4f |" % (r["snr_db"], float(r["ours"]), float(r["redsea"])))
    else:
        print("| SNR in 4.75 kHz (dB) | Eb/N0 (dB) | zelrds BLER | redsea BLER |")
        print("|---:|---:|---:|---:|")
        for r in rows:
            print("| %s | %s | %.4f | %.4f |" % (r["snr_db"], r["ebn0_db"], float(r["ours"]), float(r["redsea"])))
    co, ct = crossing(snr, ours), crossing(snr, theirs)
    fmt = lambda v: "not reached" if v is None else "%.2f dB" % v
    print()
    print("1 %% BLER: zelrds at %s, redsea at %s" % (fmt(co), fmt(ct)))
    if co is not None and ct is not None:
        print("zelrds reaches it %.2f dB lower" % (ct - co))
    floor = 1e-4
    plt.figure(figsize=(6.4, 4.2))
    plt.semilogy(snr, [max(v, floor) for v in ours], "o-", label="zelrds")
    plt.semilogy(snr, [max(v, floor) for v in theirs], "s--", label="redsea")
    plt.axhline(0.01, color="grey", lw=0.8, ls=":")
    plt.xlabel(xlabel or "SNR in the RDS band (57 kHz \u00b1 2.375 kHz), dB")
    plt.ylabel("block error rate")
    plt.ylim(floor * 0.8, 1)
    plt.grid(True, which="both", alpha=0.3)
    plt.title(sys.argv[3] if len(sys.argv) > 3 else "RDS block error rate, white noise")
    plt.legend()
    plt.tight_layout()
    plt.savefig(sys.argv[2], dpi=110)


main()
