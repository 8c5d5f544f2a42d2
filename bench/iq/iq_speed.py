#!/usr/bin/python3
"""Speed and memory of the IQ paths on one core: a single station from
2.4 MS/s cu8 (decode --input iq), and the scan of a band (zelrds scan) as
the number of stations and the sample rate grow; the stations' MPX from our
modulator, MiniRDS and gr-rds, FM-modulated by zelrds_iq_synth. CPU time
(user + system) per second of signal, best of RUNS runs, pinned to one core.
Writes a CSV and, where matplotlib is installed, a PNG beside it.
Usage: iq_speed.py BUILD_DIR OUT_PREFIX [SECONDS] [RUNS] [MEMORY_MINUTES]
  (MINIRDS: the peer's binary; gr-rds from Debian's /usr/bin/python3)"""
import csv
import os
import shutil
import subprocess
import sys
import tempfile

build, prefix = sys.argv[1], sys.argv[2]
secs = float(sys.argv[3]) if len(sys.argv) > 3 else 20
runs = int(sys.argv[4]) if len(sys.argv) > 4 else 3
memory_min = float(sys.argv[5]) if len(sys.argv) > 5 else 60
tool = os.path.join(build, "tools", "zelrds")
synth = os.path.join(build, "tools", "zelrds_iq_synth")
peers = os.environ.get("ZELRDS_PEERS_DIR", os.path.join(os.path.dirname(__file__), "..", "..", "..", "shared", "peers"))
cpu_pin = ["taskset", "-c", os.environ.get("ZELRDS_BENCH_CPU", "1")] if shutil.which("taskset") else []
work = tempfile.mkdtemp(prefix="zelrds_iq_bench_")


def run(cmd, **kw):
    subprocess.run(cmd, check=True, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL, **kw)


def measure(cmd, stdin_cmd=None, pin=True):
    """(best CPU seconds, wall seconds of that run, max RSS in MiB, stdout)."""
    best = None
    for _ in range(runs if stdin_cmd is None else 1):
        feeder = subprocess.Popen(stdin_cmd, shell=True, stdout=subprocess.PIPE) if stdin_cmd else None
        t0 = os.times().elapsed
        p = subprocess.Popen((cpu_pin if pin else []) + cmd, stdin=feeder.stdout if feeder else None,
                             stdout=subprocess.PIPE, stderr=subprocess.DEVNULL)
        out = p.stdout.read()
        _, status, usage = os.wait4(p.pid, 0)
        wall = os.times().elapsed - t0
        if feeder:
            feeder.wait()
        t = usage.ru_utime + usage.ru_stime
        if best is None or t < best[0]:
            best = (t, wall, usage.ru_maxrss / 1024.0, out.decode(errors="replace"))
    return best


# The stations' MPX files: ours, MiniRDS's and gr-rds's where they run.
def station_files(n):
    files = []
    for i in range(n):
        f = os.path.join(work, "st%d.wav" % i)
        files.append(f)
        if os.path.exists(f):
            continue
        if i == 1 and os.environ.get("MINIRDS"):
            run([os.environ["MINIRDS"], "-i", "D3A1", "-s", "MINIRDS", "-r", "Text from MiniRDS", "-p", "1"],
                env=dict(os.environ, MINIRDS_WAV=f, MINIRDS_SECONDS=str(int(secs) + 1)))
        elif i == 3 and os.path.exists("/usr/bin/python3") and os.path.exists(os.path.join(peers, "gr-rds", "tx_mpx.py")):
            try:
                run(["/usr/bin/python3", os.path.join(peers, "gr-rds", "tx_mpx.py"), f, str(int(secs) + 1), "0",
                     "GR RDS", "Text from gr-rds"], timeout=600)
            except (subprocess.CalledProcessError, subprocess.TimeoutExpired):
                pass
        if not os.path.exists(f):
            run([tool, "encode", "--pi", "0xD3%02X" % (i + 1), "--ps", "STAT %d" % (i + 1), "--rt", "Station %d" % (i + 1),
                 "--groups", str(int(12 * (secs + 1))), "--output", "mpx", "--pilot", "--file", f])
    return files


# Offsets (kHz) and levels (dB) of the band of 8; two 200 kHz apart, the
# seventh appearing halfway.
BAND = [(-900, -10), (-600, -27), (-400, -15), (-200, -12), (0, -20), (400, -18), (700, -24), (900, -14)]


def band(rate, stations, name):
    out = os.path.join(work, name)
    if not os.path.exists(out):
        args = [synth, "--rate", str(rate), "--seconds", str(secs), "--noise-db", "-45", "--format", "cu8"]
        for i, f in enumerate(station_files(stations)):
            off, level = BAND[i] if stations == 8 or rate >= 2.4e6 else ((-300 + 200 * i), BAND[i][1])
            start = secs / 2 if stations == 8 and i == 6 else 0
            args += ["--station", "%s:%d:%d:%g" % (f, off * 1000, level, start)]
        with open(out, "wb") as o:
            subprocess.run(args, check=True, stdout=o)
    return out


rows = []
# Single station, 2.4 MS/s cu8, each of the three senders.
for i, who in [(0, "ours"), (1, "MiniRDS"), (3, "gr-rds")]:
    f = station_files(i + 1)[i]
    iq = os.path.join(work, "single%d.cu8" % i)
    with open(iq, "wb") as o:
        subprocess.run([synth, "--rate", "2.4e6", "--seconds", str(secs), "--noise-db", "-45", "--format", "cu8",
                        "--station", "%s:300000:-20" % f], check=True, stdout=o)
    t, _, rss, out = measure([tool, "decode", "--input", "iq", "--rate", "2.4M", "--offset", "300k", "--output", "summary", iq])
    ps = next((l.split(None, 1)[1] for l in out.splitlines() if l.startswith("PS ")), "-")
    bler = next((l.split()[1] for l in out.splitlines() if l.startswith("BLER ")), "-")
    rows.append({"what": "single", "sender": who, "rate_msps": 2.4, "stations": 1, "cpu_s_per_s": t / secs,
                 "x_real_time": secs / t, "ps": ps, "bler": bler, "rss_mib": rss})

# The scan: stations at 2.4 MS/s, then the rate with 4 stations.
for n in (0, 1, 2, 4, 8):
    f = band(2.4e6, n, "band24_%d.cu8" % n) if n else None
    if n == 0:
        f = os.path.join(work, "noise.cu8")
        with open(f, "wb") as o:
            subprocess.run([synth, "--rate", "2.4e6", "--seconds", str(secs), "--noise-db", "-45", "--format", "cu8",
                            "--station", "%s:0:-200" % station_files(1)[0]], check=True, stdout=o)
    t, _, rss, out = measure([tool, "scan", "--rate", "2.4M", "--frequency", "98M", "--threads", "1", "--output", "summary", f])
    found = next((l.split()[1] for l in out.splitlines() if l.startswith("Stations ")), "0")
    rows.append({"what": "scan", "sender": "band", "rate_msps": 2.4, "stations": n, "cpu_s_per_s": t / secs,
                 "x_real_time": secs / t, "ps": "found %s" % found, "bler": "", "rss_mib": rss})
for rate in (1.0e6, 3.2e6):
    f = band(rate, 4, "band%d_4.cu8" % int(rate / 1e5))
    t, _, rss, out = measure([tool, "scan", "--rate", str(rate), "--frequency", "98M", "--threads", "1", "--output", "summary", f])
    found = next((l.split()[1] for l in out.splitlines() if l.startswith("Stations ")), "0")
    rows.append({"what": "scan", "sender": "band", "rate_msps": rate / 1e6, "stations": 4, "cpu_s_per_s": t / secs,
                 "x_real_time": secs / t, "ps": "found %s" % found, "bler": "", "rss_mib": rss})
# All cores on the band of 8 (wall time).
t, wall, rss, out = measure([tool, "scan", "--rate", "2.4M", "--frequency", "98M", "--output", "summary",
                             band(2.4e6, 8, "band24_8.cu8")], pin=False)
rows.append({"what": "scan, all cores (wall)", "sender": "band", "rate_msps": 2.4, "stations": 8,
             "cpu_s_per_s": wall / secs, "x_real_time": secs / wall, "ps": "", "bler": "", "rss_mib": rss})

# Memory over a long stream: the file again and again on standard input.
if memory_min > 0:
    for what, f, cmd in [("single", os.path.join(work, "single0.cu8"),
                          [tool, "decode", "--input", "iq", "--rate", "2.4M", "--offset", "300k", "--output", "summary", "-"]),
                         ("scan", band(2.4e6, 8, "band24_8.cu8"),
                          [tool, "scan", "--rate", "2.4M", "--frequency", "98M", "--output", "summary", "-"])]:
        minutes = memory_min if what == "single" else memory_min / 6
        for share in (0.1, 1.0):
            reps = max(1, int(minutes * 60 * share / secs))
            _, _, rss, _ = measure(cmd, stdin_cmd="for i in $(seq %d); do cat '%s'; done" % (reps, f), pin=False)
            rows.append({"what": "memory " + what, "sender": "", "rate_msps": 2.4, "stations": 8 if what == "scan" else 1,
                         "cpu_s_per_s": reps * secs / 60, "x_real_time": "", "ps": "minutes", "bler": "", "rss_mib": rss})

with open(prefix + ".csv", "w", newline="") as o:
    w = csv.DictWriter(o, fieldnames=list(rows[0].keys()))
    w.writeheader()
    w.writerows(rows)
print("| what | sender | MS/s | stations | CPU s per s | x real time | result | max RSS MiB |")
print("|---|---|---:|---:|---:|---:|---|---:|")
for r in rows:
    if r["what"].startswith("memory"):
        print("| %s | | 2.4 | %d | %.0f min of signal | | | %.1f |" % (r["what"], r["stations"], r["cpu_s_per_s"], r["rss_mib"]))
    else:
        print("| %s | %s | %.1f | %d | %.4f | %.1f | %s %s | %.1f |" % (
            r["what"], r["sender"], r["rate_msps"], r["stations"], r["cpu_s_per_s"], r["x_real_time"], r["ps"],
            ("BLER " + r["bler"]) if r["bler"] else "", r["rss_mib"]))
try:
    import matplotlib
    matplotlib.use("Agg")
    import matplotlib.pyplot as plt
    fig, (a, b) = plt.subplots(1, 2, figsize=(10, 4))
    st = [r for r in rows if r["what"] == "scan" and r["rate_msps"] == 2.4]
    a.plot([r["stations"] for r in st], [r["cpu_s_per_s"] for r in st], "o-")
    a.set_xlabel("stations decoded (2.4 MS/s)")
    a.set_ylabel("CPU s per s of signal (one core)")
    a.grid(True)
    rt = sorted([r for r in rows if r["what"] == "scan" and r["stations"] == 4], key=lambda r: r["rate_msps"])
    b.plot([r["rate_msps"] for r in rt], [r["cpu_s_per_s"] for r in rt], "o-")
    b.set_xlabel("sample rate, MS/s (4 stations)")
    b.grid(True)
    fig.suptitle("zelrds scan: cost on one core")
    fig.tight_layout()
    fig.savefig(prefix + ".png", dpi=90)
except ImportError:
    print("(no matplotlib: no plot)")
shutil.rmtree(work)
