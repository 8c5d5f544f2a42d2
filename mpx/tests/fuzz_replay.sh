#!/usr/bin/env bash
# Seeds for the demodulator's fuzz harness, replayed: our own signal at each
# rate byte (s16), random samples in both formats, and non-finite floats.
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
# Runs of +Inf, -Inf and NaN between random floats: they must act as zeros.
{ printf '\x03\x01'; head -c 8000 /dev/urandom
  for v in '\x00\x00\x80\x7f' '\x00\x00\x80\xff' '\x00\x00\xc0\x7f'; do
    for ((i = 0; i < 1000; i++)); do printf "$v"; done
    head -c 4000 /dev/urandom
  done; } > "$dir/seed-nonfinite-float"
rm "$dir/raw171k"
"$replay" "$dir"
