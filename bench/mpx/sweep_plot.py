#!/usr/bin/python3
"""The sweep of bench/mpx/sweep.sh: a Markdown table per signal and condition
(the SNR where 50 % and 90 % of the groups sent are correct, and the false
groups per group sent at each SNR) and a PNG plot of correct and false
groups against SNR.
Usage: sweep_plot.py PNG CSV...
Rows: redsea's correct groups; for zelrds at each setting the synchroniser's
groups (all four blocks delivered) and the groups the decoder uses (block B
at level 0)."""
import collections
import csv
import sys

import matplotlib

matplotlib.use("Agg")
import matplotlib.pyplot as plt  # noqa: E402

# (decoder column, which count, label)
SERIES = [
    ("redsea", "correct", "false", "redsea"),
    ("zelrds_2", "correct", "false", "zelrds, synchroniser (default)"),
    ("zelrds_2", "used_correct", "used_false", "zelrds, groups used (default)"),
    ("zelrds_none", "used_correct", "used_false", "zelrds, groups used (--correction none)"),
    ("zelrds_5", "used_correct", "used_false", "zelrds, groups used (--correction 5)"),
]


def crossing(snr, share, target):
    """SNR where the share of correct groups rises through target (linear)."""
    for i in range(len(snr) - 1):
        a, b = share[i], share[i + 1]
        if a < target <= b:
            return snr[i] + (target - a) / (b - a) * (snr[i + 1] - snr[i])
    return None


def fmt(x):
    return "-" if x is None else "%+.2f" % x


def main():
    png = sys.argv[1]
    data = collections.defaultdict(dict)  # (signal, condition) -> (decoder, snr) -> row
    for path in sys.argv[2:]:
        for r in csv.DictReader(open(path)):
            data[(r["signal"], r["condition"])][(r["decoder"], float(r["snr_db"]))] = r
    keys = sorted(data)
    fig, axes = plt.subplots(len(keys), 1, figsize=(8, 3.2 * len(keys)), squeeze=False)
    for ax, key in zip(axes[:, 0], keys):
        rows = data[key]
        print("\n**%s, %s**\n" % key)
        print("| decoder | 50 % at dB | 90 % at dB | false groups per group sent, by SNR |")
        print("|---|---:|---:|---|")
        for dec, good, bad, label in SERIES:
            pts = sorted((snr, r) for (d, snr), r in rows.items() if d == dec)
            if not pts:
                continue
            snr = [p[0] for p in pts]
            share = [int(p[1][good]) / int(p[1]["sent"]) for p in pts]
            false = [int(p[1][bad]) / int(p[1]["sent"]) for p in pts]
            print("| %s | %s | %s | %s |" % (label, fmt(crossing(snr, share, 0.5)), fmt(crossing(snr, share, 0.9)),
                                            " ".join("%g: %.3f" % (s, f) for s, f in zip(snr, false))))
            line, = ax.plot(snr, share, marker="o", ms=3, label=label)
            ax.plot(snr, false, ls=":", color=line.get_color())
        ax.set_title("%s MPX, %s (dotted: false groups)" % key, fontsize=9)
        ax.set_xlabel("SNR in 57 kHz +-2.4 kHz, dB")
        ax.set_ylabel("share of groups sent")
        ax.set_ylim(0, 1)
        ax.grid(alpha=0.3)
        ax.legend(fontsize=7, loc="center right")
    fig.tight_layout()
    fig.savefig(png, dpi=90)


if __name__ == "__main__":
    main()
