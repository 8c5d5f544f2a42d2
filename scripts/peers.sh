#!/usr/bin/env bash
# Builds a peer program (independent RDS software kept beside the project,
# see ../shared/peers/README.md) once into build-peers/ and prints its
# binary. CI steps that need a peer share this build.
# Usage: scripts/peers.sh redsea|minirds
set -euo pipefail
cd "$(dirname "$0")/.."
peer=${1:?usage: scripts/peers.sh redsea|minirds}
peers=${ZELRDS_PEERS_DIR:-$PWD/../shared/peers}
out=${ZELRDS_PEERS_BUILD:-$PWD/build-peers}
case "$peer" in
  redsea) scripts/deps.sh meson ninja-build pkg-config g++ libsndfile1-dev libliquid-dev nlohmann-json3-dev >&2 ;;
  minirds) scripts/deps.sh gcc libsamplerate0-dev >&2 ;;
  *) echo "unknown peer: $peer" >&2; exit 2 ;;
esac
mkdir -p "$out"
# One build at a time per output folder, so parallel steps share it.
exec 9>"$out/.lock-$peer"
flock 9
"$peers/build-$peer.sh" "$out" | tail -n 1
