#!/usr/bin/env bash
# Seeds for the demodulator's fuzz harness, replayed: our own signal at each
# rate byte (s16), and random samples in both formats.
# Usage: fuzz_replay.sh ZELRDS REPLAY SEEDDIR
set -euo pipefail
tool=$1 replay=$2 dir=$3
rm -rf "$dir" && mkdir -p "$dir"
# 4 groups: 0.35 s at 171 kHz.
"$tool" encode --pi 0xD311 --ps ZELRDS --groups 4 --output mpx --rate 171000 --pilot > "$dir/raw171k"
for r in 0 1 2 3 4 5; do
  { printf "\\x$(printf %02x "$r")\\x00"; cat "$dir/raw171k"; } > "$dir/seed-ours-$r"
  { printf "\\x$(printf %02x "$r")\\x01"; head -c 40000 /dev/urandom; } > "$dir/seed-random-float-$r"
  { printf "\\x$(printf %02x "$r")\\x20"; head -c 40000 /dev/urandom; } > "$dir/seed-random-s16-$r"
done
rm "$dir/raw171k"
"$replay" "$dir"
