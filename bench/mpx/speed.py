#!/usr/bin/python3
"""Speed of the signal layer on one core, as CPU seconds per second of
signal and as a ratio to only reading (or writing) the samples: decoding a
171 kHz MPX file (ours and redsea, the same file in the same run) and
modulating at 228 kHz. Best of RUNS runs.
Usage: speed.py TOOL REDSEA [SECONDS] [RUNS]"""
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


with tempfile.TemporaryDirectory() as work:
    wav = os.path.join(work, "mpx171k.wav")
    subprocess.run([tool, "encode", "--seconds", str(secs), "--rate", "171000", "--pilot",
                    "--file", wav], check=True)
    read = cpu([tool, "decode", "--quiet", "--read-only", wav])
    ours = cpu([tool, "decode", "--quiet", wav])
    theirs = cpu([redsea, "-f", wav])
    write = cpu([tool, "encode", "--seconds", str(secs), "--rate", "228000", "--pilot", "--write-only"])
    mod = cpu([tool, "encode", "--seconds", str(secs), "--rate", "228000", "--pilot"])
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
    full = cpu([tool, "encode", "--seconds", str(secs), "--rate", "228000", "--audio", stereo])

print("| what (%g s of signal, one core) | CPU s per s of signal | x real time | vs reading/writing only |" % secs)
print("|---|---:|---:|---:|")
for name, t, base in (("read the 171 kHz WAV only", read, read),
                      ("zelrds: decode 171 kHz WAV", ours, read),
                      ("redsea: decode the same WAV", theirs, read),
                      ("write 228 kHz s16 only", write, write),
                      ("zelrds: modulate 228 kHz, pilot + RDS", mod, write),
                      ("zelrds: modulate 228 kHz, stereo audio + pilot + RDS", full, write)):
    print("| %s | %.5f | %.0f | %.1f |" % (name, t / secs, secs / max(t, 1e-9), t / max(base, 1e-9)))
print()
print("zelrds decodes %.1f x faster than redsea" % (theirs / max(ours, 1e-9)))
