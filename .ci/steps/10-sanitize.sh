#!/usr/bin/env bash
# The whole suite under AddressSanitizer and UndefinedBehaviorSanitizer.
set -euo pipefail
. scripts/common.sh
scripts/deps.sh "${ZELRDS_BUILD_PACKAGES[@]}"
cmake --preset sanitize "${ZELRDS_CMAKE_ARGS[@]}" >/dev/null
cmake --build --preset sanitize -j "$ZELRDS_JOBS"
ASAN_OPTIONS=detect_leaks=1:abort_on_error=1 UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 \
  ctest --preset sanitize -j "$ZELRDS_JOBS"
