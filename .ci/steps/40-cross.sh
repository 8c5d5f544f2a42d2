#!/usr/bin/env bash
# The whole test suite cross-compiled for three foreign architectures and run
# under qemu-user: armhf (32-bit, 4-byte pointers), aarch64, and s390x
# (big-endian). GoogleTest is built for each target from /usr/src/googletest.
# The suite includes the fuzz harnesses' replay over their seed corpora, so
# the round trip and the decoder's invariants are checked on each target too
# (without sanitizers, which the cross toolchains lack).
# The tool and the benchmarks are left out: they add build time and no
# portability the library and its tests do not already show.
set -euo pipefail
. scripts/common.sh
scripts/deps.sh cmake ninja-build googletest qemu-user \
  g++-arm-linux-gnueabihf g++-aarch64-linux-gnu g++-s390x-linux-gnu
for arch in ${ZELRDS_CROSS_ARCHS:-armhf aarch64 s390x}; do
  t0=$(date +%s)
  dir=${ZELRDS_CROSS_BUILD_PREFIX:-build-cross}-$arch
  cmake -S . -B "$dir" -G Ninja -DCMAKE_TOOLCHAIN_FILE="cmake/toolchains/$arch.cmake" \
    -DCMAKE_BUILD_TYPE=Release "${ZELRDS_CMAKE_ARGS[@]}" -DZELRDS_BUILD_TOOLS=OFF -DZELRDS_BUILD_BENCH=OFF \
    -DZELRDS_BUILD_FUZZ=ON -DZELRDS_FUZZ_SANITIZE=OFF >/dev/null
  run_logged "$dir/build.log" cmake --build "$dir" -j "$ZELRDS_JOBS"
  t1=$(date +%s)
  run_logged "$dir/ctest.log" ctest --test-dir "$dir" --output-on-failure -j "$ZELRDS_JOBS"
  tail -n 3 "$dir/ctest.log"
  echo "cross $arch: built in $((t1 - t0)) s, tests run in $(($(date +%s) - t1)) s"
done
