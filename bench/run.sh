#!/usr/bin/env bash
# Runs every benchmark: builds build-bench (-O2, ZELRDS_BUILD_BENCH=ON), then
# the Google Benchmark suite with its summary of ratios, the tool benchmark
# and the footprint. Output also goes to build-bench/bench-results.txt.
#
# Usage: bench/run.sh [extra Google Benchmark options]
#   e.g. bench/run.sh --benchmark_filter='station'
# Environment: ZELRDS_BENCH_CPU (core to pin to, default 1),
#              ZELRDS_BENCH_REPS (repetitions, median kept; default 3),
#              ZELRDS_BENCH_GROUPS (groups of the tool's hex log, default 1000000).
set -euo pipefail
cd "$(dirname "$0")/.."
. scripts/common.sh
scripts/deps.sh "${ZELRDS_BUILD_PACKAGES[@]}" libbenchmark-dev libv4l-dev time binutils python3 util-linux
zelbuild=build-bench
zelrds_build "$zelbuild" -DZELRDS_BUILD_BENCH=ON -DZELRDS_BUILD_TESTS=OFF >/dev/null
# The same benchmarks against the shared library, as a host loads it.
zelrds_build "$zelbuild-shared" -DZELRDS_BUILD_BENCH=ON -DZELRDS_BUILD_TESTS=OFF \
  -DZELRDS_BUILD_TOOLS=OFF -DZELRDS_BENCH_LIBRARY=zelrds >/dev/null

cpu=${ZELRDS_BENCH_CPU:-1}
pin=()
command -v taskset >/dev/null && pin=(taskset -c "$cpu")
reps=${ZELRDS_BENCH_REPS:-3}
{
  echo "== machine: $(nproc) cores, $(lscpu | sed -n 's/^Model name: *//p' | head -1); $(date -u +%Y-%m-%dT%H:%MZ)"
  echo "== commit $(git rev-parse --short HEAD)"
  echo "== zelrds_bench (pinned to core $cpu, $reps repetitions, medians in the summary)"
  "${pin[@]}" "$zelbuild/bench/zelrds_bench" --benchmark_color=false \
    --benchmark_repetitions="$reps" --benchmark_report_aggregates_only=true "$@"
  echo
  echo "== zelrds_bench linked with the shared library (station streams and encoder only)"
  "${pin[@]}" "$zelbuild-shared/bench/zelrds_bench" --benchmark_color=false \
    --benchmark_repetitions="$reps" --benchmark_report_aggregates_only=true \
    --benchmark_filter='(decode|read|copy|v4l2rds)/station|encode|write' | sed -n '/^Summary/,$p'
  echo
  echo "== tool: bench/tool_bench.sh"
  ZELRDS_BENCH_CPU=$cpu bench/tool_bench.sh "$zelbuild" "${ZELRDS_BENCH_GROUPS:-1000000}"
  echo
  echo "== live encoder: zelrds_live_jitter (one minute of --realtime)"
  if [ -x "$zelbuild/bench/zelrds_live_jitter" ]; then "$zelbuild/bench/zelrds_live_jitter" 60; fi
  echo
  echo "== footprint: bench/footprint.sh"
  bench/footprint.sh build-footprint
} 2>&1 | tee "$zelbuild/bench-results.txt"
