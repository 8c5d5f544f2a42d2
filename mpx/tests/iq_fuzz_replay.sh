#!/usr/bin/env bash
# Seeds for the IQ front end's fuzz harness, replayed: a station of our own
# as IQ in each format at each setup byte (with and without the band), and
# random samples.
# Usage: iq_fuzz_replay.sh ZELRDS IQ_SYNTH REPLAY SEEDDIR
set -euo pipefail
tool=$1 synth=$2 replay=$3 dir=$4
rm -rf "$dir" && mkdir -p "$dir"
"$tool" encode --pi 0xD311 --groups 2 --output mpx --pilot --file "$dir/st.wav" >/dev/null
formats=(cu8 cs8 cs16 cf32)
for f in 0 1 2 3; do
  for s in 0 1 2 3 4; do
    rates=(2.4e6 1e6 300000 3.2e6 2.048e6)
    "$synth" --rate "${rates[$s]}" --seconds 0.02 --format "${formats[$f]}" --station "$dir/st.wav:0:-6" > "$dir/iq"
    { printf "\\x$(printf %02x $((s | 128)))\\x$(printf %02x $((f | 36)))"; cat "$dir/iq"; } > "$dir/seed-ours-$f-$s"
  done
  { printf "\\x81\\x$(printf %02x "$f")"; head -c 20000 /dev/urandom; } > "$dir/seed-random-$f"
done
rm "$dir/st.wav" "$dir/iq"
"$replay" "$dir"
