#!/usr/bin/env bash
# Peer check of the bit layer: redsea (built here from ../shared/peers, as a
# black box) decodes the bits of `zelrds encode --output bits` to the
# station's PI, PS and RadioText (tests/peer_bits_redsea.sh). Nothing is
# kept between runs.
# 38 to 47 s on 2 cores (taskset -c 0,1, on a busy machine), building the
# tool and redsea included; installing the Debian packages on a fresh machine
# comes on top.
set -euo pipefail
. scripts/common.sh
scripts/deps.sh "${ZELRDS_BUILD_PACKAGES[@]}" meson pkg-config libsndfile1-dev libliquid-dev python3
peers=${ZELRDS_PEERS_DIR:-$PWD/../shared/peers}
dir=build-bits-redsea
rm -rf "$dir"
cmake -S . -B "$dir" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo "${ZELRDS_CMAKE_ARGS[@]}" \
  -DZELRDS_BUILD_TESTS=OFF >/dev/null
cmake --build "$dir" -j "$ZELRDS_JOBS" --target zelrds_tool >/dev/null
redsea=$("$peers/build-redsea.sh" "$PWD/$dir/redsea" | tail -n 1)
bash tests/peer_bits_redsea.sh "$redsea" "$dir/tools/zelrds"
echo "bits redsea: done in ${SECONDS} s"
