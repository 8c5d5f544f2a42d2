#!/usr/bin/python3
"""Spectrum and levels of our modulator: writes 60 s at 228 kHz (pilot +
RDS), measures the pilot's amplitude, the RDS peak, the share of the RDS
power within 57 kHz +-2.4 kHz and the density at some offsets, and plots the
spectrum around 57 kHz.
Usage: rds_band.py ZELRDS PNG"""
import subprocess
import sys
import tempfile
import wave

import matplotlib

matplotlib.use("Agg")
import matplotlib.pyplot as plt  # noqa: E402
import numpy as np  # noqa: E402

tool, png = sys.argv[1], sys.argv[2]
fs = 228000
with tempfile.TemporaryDirectory() as work:
    path = work + "/mpx.wav"
    # 60 s: 685 groups.
    subprocess.run([tool, "encode", "--pi", "0xD311", "--ps", "ZELRDS", "--groups", "685", "--output", "mpx",
                    "--rate", str(fs), "--pilot", "--file", path], check=True)
    with wave.open(path) as w:
        x = np.frombuffer(w.readframes(w.getnframes()), dtype="<i2").astype(np.float64) / 32767

t = np.arange(len(x)) / fs
p = 2 * np.mean(x * np.exp(-2j * np.pi * 19000 * t))
pilot = abs(p)
rds = x - pilot * np.cos(2 * np.pi * 19000 * t + np.angle(p))
# Welch average of Hann-windowed segments of 1 s (1 Hz bins).
n = fs
win = np.hanning(n)
psd = np.zeros(n // 2 + 1)
segs = 0
for s in range(0, len(rds) - n + 1, n // 2):
    psd += np.abs(np.fft.rfft(rds[s:s + n] * win)) ** 2
    segs += 1
psd /= segs
f = np.fft.rfftfreq(n, 1 / fs)
band = (f > 40000) & (f < 75000)
total = psd[band].sum()
inside = psd[(np.abs(f - 57000) <= 2400)].sum()
peak = psd[band].max()
print("| measure | value |")
print("|---|---:|")
print("| pilot amplitude (share of full deviation; set 0.09) | %.4f |" % pilot)
print("| RDS peak (share of full deviation; set 0.04) | %.4f |" % np.max(np.abs(rds)))
print("| RDS power within 57 kHz +-2.4 kHz | %.4f %% |" % (100 * inside / total))
for off in (2400, 3000, 4000, 6000):
    sel = np.abs(np.abs(f - 57000) - off) < 50
    print("| density at +-%d Hz against the peak | %.1f dB |" % (off, 10 * np.log10(psd[sel].mean() / peak)))
plt.figure(figsize=(6.4, 4.2))
sel = (f > 50000) & (f < 64000)
plt.plot((f[sel] - 57000) / 1000, 10 * np.log10(psd[sel] / peak + 1e-12), lw=0.7)
plt.axvline(-2.4, color="grey", ls=":")
plt.axvline(2.4, color="grey", ls=":")
plt.ylim(-90, 5)
plt.xlabel("offset from 57 kHz, kHz")
plt.ylabel("power density against the peak, dB")
plt.title("zelrds modulator: RDS spectrum (228 kHz, 1 Hz bins)")
plt.grid(True, alpha=0.3)
plt.tight_layout()
plt.savefig(png, dpi=110)
