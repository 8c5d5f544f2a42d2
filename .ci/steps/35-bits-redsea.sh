#!/usr/bin/env bash
# Peer check of the bit layer: redsea (built here from ../shared/peers, as a
# black box) decodes the bits of encoder groups to the station's PI, PS and
# RadioText (tests/peer_bits_redsea.sh). redsea is built once per run into
# build-peers/ (scripts/peers.sh).
# 16 s on 2 cores (taskset -c 0,1), redsea's build included; installing the
# Debian packages on a fresh machine comes on top.
set -euo pipefail
. scripts/common.sh
scripts/deps.sh "${ZELRDS_BUILD_PACKAGES[@]}" meson pkg-config libsndfile1-dev libliquid-dev python3
dir=build-bits-redsea
rm -rf "$dir"
cmake -S . -B "$dir" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DZELRDS_BUILD_TOOLS=OFF >/dev/null
cmake --build "$dir" -j "$ZELRDS_JOBS" --target zelrds_bits_ascii >/dev/null
# One redsea build per CI run, shared with the signal layer's step.
redsea=$(scripts/peers.sh redsea)
bash tests/peer_bits_redsea.sh "$redsea" "$dir/tests/zelrds_bits_ascii"
echo "bits redsea: done in ${SECONDS} s"
