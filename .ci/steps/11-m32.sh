#!/usr/bin/env bash
# The whole suite built for 32-bit x86, where pointers are 4 bytes wide and
# the records take their 32-bit layout. The 32-bit runtime comes from
# lib32stdc++ (g++-multilib itself conflicts with the cross compilers).
set -euo pipefail
. scripts/common.sh
scripts/deps.sh "${ZELRDS_BUILD_PACKAGES[@]}" lib32stdc++-12-dev lib32gcc-12-dev libc6-dev-i386
cmake --preset m32 "${ZELRDS_CMAKE_ARGS[@]}" >/dev/null
cmake --build --preset m32 -j "$ZELRDS_JOBS"
ctest --preset m32 -j "$ZELRDS_JOBS"
