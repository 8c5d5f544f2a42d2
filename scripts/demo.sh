#!/usr/bin/env bash
# Builds the project and runs its main job: the zelrds tool's demo (a built-in
# station encoded, modulated, sent through a noisy FM link, demodulated and
# decoded), or the minimal C host example while the tool is not built.
set -euo pipefail
cd "$(dirname "$0")/.."
. scripts/common.sh
scripts/deps.sh "${ZELRDS_BUILD_PACKAGES[@]}"
zelrds_build build >/dev/null
if [ -x build/tools/zelrds ]; then
  exec build/tools/zelrds demo "$@"
fi
exec build/examples/zelrds_host_example
