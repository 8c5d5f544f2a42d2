#!/usr/bin/env bash
# Peer check of the bit layer: redsea (built here from ../shared/peers, as a
# black box) decodes the bits of `zelrds encode --output bits` to the
# station's PI, PS and RadioText (tests/peer_bits_redsea.sh). The tool is the
# one scripts/test.sh built (an up-to-date build is a no-op); redsea is built
# once per run into build-peers/ (scripts/peers.sh).
# About 20 s on 2 cores (taskset -c 0,1) with redsea's build; installing the
# Debian packages on a fresh machine comes on top.
set -euo pipefail
. scripts/common.sh
scripts/deps.sh "${ZELRDS_BUILD_PACKAGES[@]}" meson pkg-config libsndfile1-dev libliquid-dev python3
zelrds_build build >/dev/null
# One redsea build per CI run, shared with the signal layer's step.
redsea=$(scripts/peers.sh redsea)
bash tests/peer_bits_redsea.sh "$redsea" build/tools/zelrds
echo "bits redsea: done in ${SECONDS} s"
