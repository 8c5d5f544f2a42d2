#!/usr/bin/env bash
# Smoke run of the benchmarks (a few seconds, no figures kept): they build,
# every benchmark runs once briefly, the decoder and encoder make no system
# call and allocate nothing, and the tool and footprint scripts work.
set -euo pipefail
. scripts/common.sh
scripts/deps.sh "${ZELRDS_BUILD_PACKAGES[@]}" libbenchmark-dev libv4l-dev time binutils python3 util-linux
dir=build-bench-smoke
zelrds_build "$dir" -DZELRDS_BUILD_BENCH=ON -DZELRDS_BUILD_TESTS=OFF >/dev/null
out=$("$dir/bench/zelrds_bench" --benchmark_min_time=0.001 --benchmark_color=false 2>&1) || {
  echo "$out"
  exit 1
}
echo "$out" | sed -n '/^Summary/,$p'
echo "$out" | grep -q '^allocations while decoding and encoding: 0$' || { echo "$out" | head -20; echo "bench smoke: allocations found"; exit 1; }
# A machine without seccomp cannot check; only a found system call fails.
syscalls=$(echo "$out" | sed -n 's/^system calls while decoding and encoding: //p')
echo "system calls while decoding and encoding: $syscalls"
case "$syscalls" in FOUND*) echo "bench smoke: system calls found"; exit 1 ;; esac
ZELRDS_BENCH_RUNS=1 bench/tool_bench.sh "$dir" 20000
# The stack table of bench/README.md must be the one this build gives.
bench/footprint.sh --check-readme "$dir-footprint" | tail -n 1
# MiniRDS's group function against the encoder, linked from the peer folder.
bench/minirds.sh "$dir" | tail -n 1
# The sweep of correct and false groups, once: 5 s of MiniRDS's signal at
# one SNR (the full sweep is bench/mpx/sweep.sh, by hand; bench/README.md).
if [ -x "$dir/bench/zelrds_rx_levels" ] && [ -x "$dir/tools/zelrds" ]; then
  ZELRDS_SWEEP_SIGNALS=minirds ZELRDS_SWEEP_CONDITIONS=white bench/mpx/sweep.sh "$dir" 5 -2 | tail -n 4
fi
# The live encoder's pacing for two seconds (about 2 s on 2 cores).
# Only a run that fails fails the step: a loaded machine may miss the target.
if [ -x "$dir/bench/zelrds_live_jitter" ]; then "$dir/bench/zelrds_live_jitter" 2 || [ $? -eq 2 ]; fi
