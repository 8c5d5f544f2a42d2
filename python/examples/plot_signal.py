#!/usr/bin/env python3
"""Plots an RDS signal with zelrds and matplotlib: three PNG files.

  mpx_spectrum.png   the MPX spectrum, the 19 kHz pilot and the 57 kHz RDS
                     subcarrier (57 +- 2.4 kHz) marked
  constellation.png  the soft value of every bit (the demodulator's symbol
                     products): two clusters, 0 right and 1 left
  bler.png           the block error rate over time (blocks not received
                     intact per group slot, over the last 12 slots)

Usage: plot_signal.py [--wav FILE | --station-ps NAME] [--noise SIGMA] [--out DIR]
Without a file, a station is encoded and modulated, noise added.
"""
import argparse
import os

import matplotlib

matplotlib.use("Agg")
import matplotlib.pyplot as plt  # noqa: E402
import numpy as np  # noqa: E402

import zelrds  # noqa: E402

PILOT_HZ = 19000.0
RDS_HZ = 57000.0
RDS_HALF_BAND_HZ = 2400.0


def make_signal(ps, noise, rate_hz, seed=1):
    groups = zelrds.encode({"pi": "0xD311", "ps": ps, "rt": "zelrds: a signal to plot"}, groups=120)
    x = zelrds.modulate(groups, rate_hz=rate_hz)
    rng = np.random.default_rng(seed)
    return (x + rng.normal(0.0, noise, x.size)).astype(np.float32)


def read_wav(path):
    import wave
    with wave.open(path, "rb") as w:
        rate = w.getframerate()
        raw = np.frombuffer(w.readframes(w.getnframes()), dtype="<i2").reshape(-1, w.getnchannels())
    return (raw[:, 0] / 32768.0).astype(np.float32), float(rate)


def plot_spectrum(x, rate_hz, path):
    n = 1 << 14
    segs = x[: (x.size // n) * n].reshape(-1, n) * np.hanning(n)
    p = np.mean(np.abs(np.fft.rfft(segs, axis=1)) ** 2, axis=0)
    f = np.fft.rfftfreq(n, 1.0 / rate_hz)
    fig, ax = plt.subplots(figsize=(9, 4))
    ax.plot(f / 1000, 10 * np.log10(p + 1e-12), lw=0.7)
    ax.axvline(PILOT_HZ / 1000, color="tab:red", ls="--", label="pilot 19 kHz")
    ax.axvspan((RDS_HZ - RDS_HALF_BAND_HZ) / 1000, (RDS_HZ + RDS_HALF_BAND_HZ) / 1000, color="tab:green",
               alpha=0.25, label="RDS 57 kHz")
    ax.set_xlim(0, min(rate_hz / 2, 80000) / 1000)
    ax.set_xlabel("kHz")
    ax.set_ylabel("dB")
    ax.set_title("MPX spectrum")
    ax.legend()
    fig.tight_layout()
    fig.savefig(path)
    plt.close(fig)


def plot_constellation(soft, path):
    fig, ax = plt.subplots(figsize=(5, 4))
    ax.scatter(soft, np.random.default_rng(0).normal(0, 0.05, soft.size), s=2, alpha=0.3)
    # The loops' first bits, before they settle, lie far out.
    lim = 1.5 * float(np.percentile(np.abs(soft), 99)) if soft.size else 1.0
    ax.set_xlim(-lim, lim)
    ax.set_xlabel("soft value (negative: 1)")
    ax.set_yticks([])
    ax.set_title("Soft symbols, %d bits" % soft.size)
    fig.tight_layout()
    fig.savefig(path)
    plt.close(fig)


def bler_series(records):
    """Per group slot (from each block A): the percentage of blocks lost or uncorrectable, last 12 slots."""
    lines = zelrds.decode_records(records, style="redsea", bler=True)
    return np.array([o["bler"] for o in lines if "bler" in o], dtype=float)


def plot_bler(bler, path):
    t = np.arange(bler.size) * 104 / 1187.5
    fig, ax = plt.subplots(figsize=(9, 3))
    ax.plot(t, bler, drawstyle="steps-post")
    ax.set_xlabel("s")
    ax.set_ylabel("BLER %")
    ax.set_ylim(-2, 102)
    ax.set_title("Block error rate over the last 12 groups")
    fig.tight_layout()
    fig.savefig(path)
    plt.close(fig)


def main(argv=None):
    ap = argparse.ArgumentParser(description=__doc__.split("\n")[0])
    ap.add_argument("--wav")
    ap.add_argument("--station-ps", default="ZELRDS")
    ap.add_argument("--noise", type=float, default=0.02)
    ap.add_argument("--out", default=".")
    args = ap.parse_args(argv)
    if args.wav:
        x, rate = read_wav(args.wav)
    else:
        rate = zelrds.RATE_HZ
        x = make_signal(args.station_ps, args.noise, rate)
    r = zelrds.receive(x, rate)
    os.makedirs(args.out, exist_ok=True)
    paths = [os.path.join(args.out, n) for n in ("mpx_spectrum.png", "constellation.png", "bler.png")]
    plot_spectrum(x, rate, paths[0])
    plot_constellation(r.soft, paths[1])
    plot_bler(bler_series(r.records), paths[2])
    ps = [e["ps"] for e in r.events if e["event"] == "ps"]
    print("PS:", ", ".join(ps) if ps else "(none)")
    for p in paths:
        print("wrote", p)
    return paths


if __name__ == "__main__":
    main()
