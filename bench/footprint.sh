#!/usr/bin/env bash
# Footprint of the library: the size of each control block, the text and
# read-only data of the shared library built -O2 and -Os, and the deepest
# stack of a decode and an encode call (from -fstack-usage and GCC's call
# graphs, -fcallgraph-info=su).
#
# Usage: bench/footprint.sh [WORK_DIR]   (default build-footprint)
set -euo pipefail
cd "$(dirname "$0")/.."
work=${1:-build-footprint}
jobs=${ZELRDS_JOBS:-$(nproc)}

# The stack figures come from GCC's per-file call graphs, which link-time
# optimisation does not write: these builds are made without it.
build() {  # DIR OPT: the shared library alone, at that optimisation level
  cmake -S . -B "$1" -G Ninja -DCMAKE_BUILD_TYPE=Release -DZELRDS_LTO=OFF \
    "-DCMAKE_CXX_FLAGS_RELEASE=$2 -DNDEBUG" "-DCMAKE_CXX_FLAGS=-fstack-usage -fcallgraph-info=su" \
    -DZELRDS_BUILD_TESTS=OFF -DZELRDS_BUILD_TOOLS=OFF -DZELRDS_BUILD_BENCH=OFF >/dev/null
  cmake --build "$1" --target zelrds -j "$jobs" >/dev/null
}

for opt in O2 Os; do build "$work/$opt" "-$opt"; done

lib=$work/O2/libzelrds.so
echo "control blocks (bytes):"
nm -S --defined-only "$lib" | while read -r _ size _ name; do
  case "$name" in zel_rds_cb | zel_rdse_cb) printf '  %-12s %6d\n' "$name" $((16#$size)) ;; esac
done

echo
echo "shared library (bytes; text = code, rodata = constant tables and names):"
printf '  %-4s %8s %8s %8s %8s %10s\n' opt text rodata data bss file
for opt in O2 Os; do
  so=$work/$opt/libzelrds.so
  size -A "$so" | awk -v opt="$opt" -v file="$(stat -Lc %s "$so")" '
    $1 == ".text" { t = $2 } $1 == ".rodata" { r = $2 }
    $1 == ".data" || $1 == ".data.rel.ro" { d += $2 } $1 == ".bss" { b = $2 }
    END { printf "  -%-3s %8d %8d %8d %8d %10d\n", opt, t, r, d, b, file }'
done
echo "  (Berkeley size -O2 / -Os:)"
size "$work/O2/libzelrds.so" "$work/Os/libzelrds.so" | sed 's/^/  /'

echo
for opt in O2 Os; do
  echo "stack, -$opt:"
  cis=$(find "$work/$opt/CMakeFiles/zelrds.dir" -name '*.ci')
  for root in ZEL_FmRDSDecode ZEL_RdsEncode; do
    # shellcheck disable=SC2086
    python3 bench/stack_depth.py "$root" $cis | c++filt | sed 's/^/  /'
  done
done
