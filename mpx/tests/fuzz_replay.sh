#!/usr/bin/env bash
# Seeds for the demodulator's fuzz harness, replayed: our own signal at each
# rate byte (s16), random samples in both formats, drawn from fixed seeds
# (Python's Mersenne Twister) so that every run replays the same inputs, and
# runs of non-finite floats.
# Usage: fuzz_replay.sh ZELRDS REPLAY SEEDDIR
set -euo pipefail
tool=$1 replay=$2 dir=$3
rm -rf "$dir" && mkdir -p "$dir"
# 4 groups: 0.35 s at 171 kHz.
"$tool" encode --pi 0xD311 --ps ZELRDS --groups 4 --output mpx --rate 171000 --pilot > "$dir/raw171k"
for r in 0 1 2 3 4 5; do
  { printf "\\x$(printf %02x "$r")\\x00"; cat "$dir/raw171k"; } > "$dir/seed-ours-$r"
done
python3 - "$dir" <<'EOF'
import random, struct, sys
for r in range(6):
    for fmt, name in ((0x01, "float"), (0x20, "s16")):
        with open(f"{sys.argv[1]}/seed-random-{name}-{r}", "wb") as f:
            f.write(bytes([r, fmt]) + random.Random(256 * r + fmt).randbytes(40000))
# Runs of +Inf, -Inf and NaN between random floats: they must act as zeros.
rng = random.Random(62106)
with open(f"{sys.argv[1]}/seed-nonfinite-float", "wb") as f:
    f.write(bytes([3, 0x01]) + rng.randbytes(8000))
    for v in (float("inf"), float("-inf"), float("nan")):
        f.write(struct.pack("<f", v) * 1000 + rng.randbytes(4000))
EOF
rm "$dir/raw171k"
"$replay" "$dir"
