#!/usr/bin/python3
"""Speed of the signal layer on one core, as CPU seconds per second of
signal: decoding a 171 kHz MPX file into hex groups (zelrds and redsea, the
same file in the same run) and modulating at 228 kHz, through the zelrds
tool. Best of RUNS runs.
Usage: speed.py ZELRDS REDSEA [SECONDS] [RUNS]"""
import array
import math
import os
import subprocess
import sys
import tempfile
import wave

tool, redsea = sys.argv[1], sys.argv[2]
secs = float(sys.argv[3]) if len(sys.argv) > 3 else 120
runs = int(sys.argv[4]) if len(sys.argv) > 4 else 3


def cpu(cmd):
    """CPU seconds (user + system) of the best of the runs."""
    best = None
    for _ in range(runs):
        with open(os.devnull, "wb") as null:
            p = subprocess.Popen(["taskset", "-c", "1"] + cmd, stdout=null, stderr=null)
            _, status, usage = os.wait4(p.pid, 0)
        if status != 0:
            sys.exit("failed: %s" % " ".join(cmd))
        t = usage.ru_utime + usage.ru_stime
        best = t if best is None else min(best, t)
    return best


# The station's groups for the signal's length (11.4 groups a second).
station = ["encode", "--pi", "0xD311", "--pty", "10", "--ps", "ZELRDS", "--rt",
           "zelrds: RDS from and to the multiplex signal", "--groups", str(round(secs * 1187.5 / 104))]

with tempfile.TemporaryDirectory() as work:
    wav = os.path.join(work, "mpx171k.wav")
    subprocess.run([tool] + station + ["--output", "mpx", "--rate", "171000", "--pilot", "--file", wav],
                   check=True)
    ours = cpu([tool, "decode", "--output", "hex", wav])
    # The same with RDS2 streams 1-3 sent and decoded (each branch runs
    # whether its stream is there or not).
    wav2 = os.path.join(work, "mpx171k-rds2.wav")
    subprocess.run([tool] + station + ["--output", "mpx", "--rate", "171000", "--pilot", "--rds2", "--file", wav2],
                   check=True)
    ours_rds2 = cpu([tool, "decode", "--rds2", "--output", "hex", wav2])
    theirs = cpu([redsea, "-x", "-f", wav])
    hexlog = cpu([tool] + station)
    mod = cpu([tool] + station + ["--output", "mpx", "--rate", "228000", "--pilot"])
    # A stereo programme (two tones at 44.1 kHz) for the full multiplex.
    stereo = os.path.join(work, "stereo.wav")
    with wave.open(stereo, "wb") as w:
        w.setnchannels(2)
        w.setsampwidth(2)
        w.setframerate(44100)
        frames = array.array("h", [0]) * (2 * int(44100 * secs))
        for i in range(0, len(frames), 2):
            t = i / 2 / 44100
            frames[i] = int(20000 * math.sin(2 * math.pi * 440 * t))
            frames[i + 1] = int(20000 * math.sin(2 * math.pi * 3000 * t))
        w.writeframes(frames.tobytes())
    full = cpu([tool] + station + ["--output", "mpx", "--rate", "228000", "--audio", stereo])

print("| what (%g s of signal, one core) | CPU s per s of signal | x real time |" % secs)
print("|---|---:|---:|")
for name, t in (("zelrds: decode 171 kHz WAV to hex groups", ours),
                ("zelrds: decode 171 kHz WAV with RDS2 streams 1-3 (--rds2)", ours_rds2),
                ("redsea: decode the same WAV to hex groups", theirs),
                ("zelrds: encode the groups as a hex log (no signal)", hexlog),
                ("zelrds: modulate 228 kHz s16, pilot + RDS", mod),
                ("zelrds: modulate 228 kHz s16, stereo audio + pilot + RDS", full)):
    print("| %s | %.5f | %.0f |" % (name, t / secs, secs / max(t, 1e-9)))
print()
print("zelrds decodes %.1f x faster than redsea" % (theirs / max(ours, 1e-9)))
print("each RDS2 stream costs %.2f x stream 0 alone" % ((ours_rds2 - ours) / 3 / max(ours, 1e-9)))
