#!/usr/bin/env bash
# Builds the project and runs the whole test suite (installs missing Debian
# packages first).
set -euo pipefail
cd "$(dirname "$0")/.."
. scripts/common.sh
scripts/deps.sh "${ZELRDS_BUILD_PACKAGES[@]}"
zelrds_build build
ctest --test-dir build --output-on-failure -j "$ZELRDS_JOBS"
