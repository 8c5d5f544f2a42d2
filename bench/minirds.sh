#!/usr/bin/env bash
# Times MiniRDS's group core (../shared/peers/minirds, GPL-3.0) against
# zelrds's encoder in one program (bench/minirds_core.c), built out of tree:
# MiniRDS's rds.c and lib.c are compiled from the peer folder as they are and
# linked as a black box; nothing of theirs enters the project.
# Usage: bench/minirds.sh [BUILD_DIR]   (default build-bench; needs its
# static library and the device test's sources; pinned to ZELRDS_BENCH_CPU)
set -euo pipefail
cd "$(dirname "$0")/.."
. scripts/common.sh
dir=${1:-build-bench}
peer=../shared/peers/minirds
[ -d "$peer/src" ] || { echo "minirds: no peer at $peer"; exit 0; }
[ -f "$dir/CMakeCache.txt" ] || zelrds_build "$dir" -DCMAKE_BUILD_TYPE=Release -DZELRDS_BUILD_BENCH=ON -DZELRDS_BUILD_TESTS=OFF >/dev/null
cmake --build "$dir" --target zelrds_static -j "$ZELRDS_JOBS" >/dev/null
out=$dir/minirds-core
mkdir -p "$out"
for f in rds lib; do
  gcc -O2 -std=c18 -DVERSION='"1.0"' -w -I"$peer/harness" -I"$peer/src" -c "$peer/src/$f.c" -o "$out/$f.o"
done
gcc -O2 -std=c11 -Wall -Wextra -Iinclude -Ibench -I"$peer/src" -I"$peer/harness" \
  bench/minirds_core.c bench/station.c -o "$out/minirds_core" \
  "$out/rds.o" "$out/lib.o" "$dir/libzelrds.a" -lm 2>"$out/build.log" || { cat "$out/build.log"; exit 1; }
pin=()
command -v taskset >/dev/null && pin=(taskset -c "${ZELRDS_BENCH_CPU:-1}")
"${pin[@]}" "$out/minirds_core" 2>/dev/null
