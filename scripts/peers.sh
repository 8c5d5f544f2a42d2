#!/usr/bin/env bash
# Builds a peer program (independent RDS software kept beside the project,
# see ../shared/peers/README.md) once into build-peers/ and prints its
# binary. CI steps that need a peer share this build.
# minirds-rds2 is MiniRDS built as its Makefile sets RDS2 up (streams 1-3,
# carriers a quarter cycle apart, symbol shifting), with a station logo of
# 600 bytes of our own for its file transfer.
# Usage: scripts/peers.sh redsea|minirds|minirds-rds2
set -euo pipefail
cd "$(dirname "$0")/.."
peer=${1:?usage: scripts/peers.sh redsea|minirds|minirds-rds2}
peers=${ZELRDS_PEERS_DIR:-$PWD/../shared/peers}
out=${ZELRDS_PEERS_BUILD:-$PWD/build-peers}
case "$peer" in
  redsea) scripts/deps.sh meson ninja-build pkg-config g++ libsndfile1-dev libliquid-dev nlohmann-json3-dev >&2 ;;
  minirds | minirds-rds2) scripts/deps.sh gcc libsamplerate0-dev >&2 ;;
  *) echo "unknown peer: $peer" >&2; exit 2 ;;
esac
mkdir -p "$out"
# One build at a time per output folder, so parallel steps share it.
exec 9>"$out/.lock-$peer"
flock 9
if [ "$peer" = minirds-rds2 ]; then
  src=$peers/minirds/src
  if [ ! -x "$out/minirds-rds2" ]; then
    logo=$out/rds2-logo
    mkdir -p "$logo"
    # The logo the transfer sends: bytes of a fixed pattern, in the form its
    # source includes.
    python3 -c "print('static const unsigned char station_logo[] = {' + ','.join(str(i * 37 % 251) for i in range(600)) + '};\nstatic const unsigned int station_logo_len = sizeof(station_logo);')" >"$logo/rds2_image_data.c"
    gcc -O2 -std=c18 -DVERSION='"1.0"' -DRDS2 -DRDS2_QUADRATURE_CARRIER -DRDS2_SYMBOL_SHIFTING \
      -I"$logo" -I"$peers/minirds/harness" -I"$src" -o "$out/minirds-rds2" \
      "$src"/minirds.c "$src"/waveforms.c "$src"/rds.c "$src"/rds2.c "$src"/fm_mpx.c "$src"/control_pipe.c \
      "$src"/osc.c "$src"/resampler.c "$src"/modulator.c "$src"/lib.c "$src"/net.c "$src"/ascii_cmd.c \
      "$peers/minirds/harness/ao_file.c" -lm -lpthread -lsamplerate 2>"$out/build-minirds-rds2.log"
  fi
  echo "$out/minirds-rds2"
  exit 0
fi
"$peers/build-$peer.sh" "$out" | tail -n 1
