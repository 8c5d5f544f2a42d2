#!/usr/bin/env bash
# Every libFuzzer harness for a bounded time on two workers (ZELRDS_FUZZ_SECONDS,
# default 20; the tool's, the bit layer's and the live encoder's shorter ones
# ZELRDS_FUZZ_TOOL_SECONDS and ZELRDS_FUZZ_BITS_SECONDS, default 15), from
# seed corpora made now from the real captures and the encoder's output: a
# smoke run that keeps CI short (165 s on 2 cores with `taskset -c 0,1`, the
# live encoder's two harnesses 30 s of it plus their build); longer runs take
# the variables (fuzz/README.md).
# Fails on any finding: a crash, a sanitizer report, a broken property, a
# leak, a timeout. Prints executions per second and totals, then the
# library's line coverage over the corpora (ZELRDS_FUZZ_COVERAGE=0 skips it).
# Then the zelrds tool's binary over hostile files (fuzz/tool_files.sh; 22 s
# of the sanitizer build on 2 cores, 9 s of it reading them as MPX samples).
set -euo pipefail
. scripts/common.sh
scripts/deps.sh cmake ninja-build clang-14 libclang-rt-14-dev llvm-14 nlohmann-json3-dev libcli11-dev
fuzz_secs=${ZELRDS_FUZZ_SECONDS:-20}
tool_secs=${ZELRDS_FUZZ_TOOL_SECONDS:-15}
bits_secs=${ZELRDS_FUZZ_BITS_SECONDS:-15}
records_secs=${ZELRDS_FUZZ_RECORDS_SECONDS:-8}
dir=${ZELRDS_FUZZ_BUILD_DIR:-build-fuzz}
dir=$(mkdir -p "$dir" && cd "$dir" && pwd)

# A cache made with another compiler (the fuzz preset names plain clang)
# is started afresh.
cache="$dir/CMakeCache.txt"
if [ -f "$cache" ] && ! grep -q '^CMAKE_CXX_COMPILER:.*clang++-14$' "$cache"; then
  rm -f "$cache"
fi
# Warnings are errors in the library and the harnesses under clang too; the
# tool's sources, which the tool's harness compiles, only show theirs.
CC=clang-14 CXX=clang++-14 cmake -S . -B "$dir" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DZELRDS_BUILD_FUZZ=ON -DZELRDS_BUILD_TESTS=OFF -DZELRDS_BUILD_TOOLS=ON \
  -DZELRDS_BUILD_BENCH=OFF "${ZELRDS_CMAKE_ARGS[@]}" >/dev/null
captures=$(zelrds_cached "$dir" ZELRDS_REAL_DATA_DIR)
# The libFuzzer binaries (the tool's and the demodulator's among them, so
# the tool is configured) and the seed maker only: the replay binaries run in
# the cross step's suites, and coverage.sh builds its own.
if ! cmake --build "$dir" -j "$ZELRDS_JOBS" --target zelrds_fuzzers zelrds_fuzz_seeds >"$dir/build.log" 2>&1; then
  cat "$dir/build.log"
  exit 1
fi
grep -E 'warning:' "$dir/build.log" | sort -u || true
echo "fuzz: harnesses built in ${SECONDS} s"

rm -rf "$dir/corpus" "$dir/findings"
mkdir -p "$dir"/corpus/{stream,groups,encoder,roundtrip,tool,bits,records,live_lines,live_uecp}
"$dir/fuzz/zelrds_fuzz_seeds" "$captures" "$dir/corpus"

# Longest input per harness: a few hundred groups, a few hundred calls.
declare -A max_len=([stream]=4096 [groups]=4096 [encoder]=2048 [roundtrip]=1024 [tool]=8192 [bits]=4096
  [live_lines]=2048 [live_uecp]=2048 [records]=2048)
status=0
harnesses=(stream groups encoder roundtrip bits)
[ -x "$dir/fuzz/zelrds_fuzz_tool" ] && harnesses+=(tool)
[ -x "$dir/fuzz/zelrds_fuzz_records" ] && harnesses+=(records)
for live in live_lines live_uecp; do
  if [ -x "$dir/fuzz/zelrds_fuzz_$live" ]; then harnesses+=("$live"); fi
done
for name in "${harnesses[@]}"; do
  out="$dir/findings/$name"
  mkdir -p "$out"
  secs=$fuzz_secs
  case $name in tool | live_*) secs=$tool_secs ;; bits) secs=$bits_secs ;; records) secs=$records_secs ;; esac
  seeds=$(find "$dir/corpus/$name" -type f | wc -l)
  (cd "$out" && "$dir/fuzz/zelrds_fuzz_$name" -jobs=2 -workers=2 -max_total_time="$secs" \
    -max_len="${max_len[$name]}" -timeout=10 -print_final_stats=1 -artifact_prefix="$out/" \
    "$dir/corpus/$name" >/dev/null 2>&1) || true
  runs=$(cat "$out"/fuzz-*.log | awk '/stat::number_of_executed_units/ {s += $2} END {print s + 0}')
  units=$(find "$dir/corpus/$name" -type f | wc -l)
  echo "fuzz $name: $runs executions in ${secs} s on 2 workers ($((runs / secs)) per second)," \
    "corpus $seeds -> $units inputs"
  if ls "$out" | grep -qE '^(crash|leak|timeout|oom|slow-unit)-' ||
    grep -qE '^(==[0-9]+==ERROR|SUMMARY: |zelrds fuzz: property broken)' "$out"/fuzz-*.log; then
    echo "fuzz $name: FINDING (inputs in $out)"
    grep -hE -A30 '(==ERROR|property broken|deadly signal)' "$out"/fuzz-*.log | head -n 60
    status=1
  fi
done
[ "$status" -eq 0 ] || exit 1

# The tool's binary over hostile files: its sanitizer build when the
# sanitizer step made one, else the ordinary build of the test step.
tool=${ZELRDS_TOOL:-}
for candidate in build-sanitize/tools/zelrds build/tools/zelrds; do
  [ -n "$tool" ] || [ ! -x "$candidate" ] || tool=$candidate
done
if [ -n "$tool" ]; then
  bash fuzz/tool_files.sh "$tool"
else
  echo "fuzz: no zelrds tool built; its file run is left out"
fi

if [ "${ZELRDS_FUZZ_COVERAGE:-1}" != 0 ]; then
  t0=$SECONDS
  ZELRDS_FUZZ_BUILD_DIR="$dir" bash fuzz/coverage.sh "$dir/corpus"
  echo "fuzz: coverage measured in $((SECONDS - t0)) s"
fi
echo "fuzz: step done in ${SECONDS} s"
