#!/usr/bin/env bash
# Line coverage of the library reached by the fuzz corpora: the replay
# harnesses are built for source-based coverage (clang 14), run over every
# corpus, and llvm-cov reports the lines of decoder/, encoder/ and bits/.
# Usage: fuzz/coverage.sh CORPUS_DIR   (CORPUS_DIR/<harness>/ as 30-fuzz.sh
# leaves it). Writes its build to ${ZELRDS_FUZZ_BUILD_DIR:-build-fuzz}-cov.
set -euo pipefail
cd "$(dirname "$0")/.."
corpus=$(cd "$1" && pwd)
dir=${ZELRDS_FUZZ_BUILD_DIR:-build-fuzz}-cov
jobs=${ZELRDS_JOBS:-$(nproc)}
CC=clang-14 CXX=clang++-14 cmake -S . -B "$dir" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DZELRDS_BUILD_FUZZ=ON -DZELRDS_FUZZ_COVERAGE=ON -DZELRDS_BUILD_TESTS=OFF \
  -DZELRDS_BUILD_TOOLS=OFF -DZELRDS_BUILD_BENCH=OFF -DZELRDS_WERROR=OFF >/dev/null
cmake --build "$dir" -j "$jobs" >/dev/null
rm -rf "$dir/profiles"
mkdir -p "$dir/profiles"
objects=()
for name in stream groups encoder roundtrip tool bits; do
  [ -d "$corpus/$name" ] && [ -x "$dir/fuzz/zelrds_replay_$name" ] || continue
  LLVM_PROFILE_FILE="$dir/profiles/$name-%p.profraw" "$dir/fuzz/zelrds_replay_$name" \
    "$corpus/$name" 2>/dev/null
  objects+=(-object "$dir/fuzz/zelrds_replay_$name")
done
llvm-profdata-14 merge -sparse "$dir"/profiles/*.profraw -o "$dir/fuzz.profdata"
sources=(decoder/*.cpp encoder/*.cpp bits/*.cpp)
# Functions inlined from the harnesses' own headers differ between the
# binaries; llvm-cov warns about them, and they are not library code.
llvm-cov-14 report -instr-profile="$dir/fuzz.profdata" "${objects[@]:1}" "${sources[@]}" \
  >"$dir/coverage.txt" 2>/dev/null
awk '/^TOTAL/ {
  printf "fuzz coverage of the library: lines %d of %d (%s), functions %d of %d, branches %d of %d (%s)\n",
    $8 - $9, $8, $10, $5 - $6, $5, $11 - $12, $11, $13 }' "$dir/coverage.txt"
awk 'NR > 2 && $9 > 0 && !/^TOTAL/ { printf "  %s: %d lines not reached\n", $1, $9 }' "$dir/coverage.txt"
echo "per file: $dir/coverage.txt"
