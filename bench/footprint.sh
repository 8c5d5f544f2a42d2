#!/usr/bin/env bash
# Footprint of the library: the size of each control block, the text and
# read-only data of the shared library built -O2 and -Os, and the deepest
# stack of a decode and an encode call (from -fstack-usage and GCC's call
# graphs, -fcallgraph-info=su).
#
# Usage: bench/footprint.sh [--update-readme | --check-readme] [WORK_DIR]
#   (WORK_DIR default build-footprint)
#   --update-readme  also rewrites the stack table of bench/README.md (the
#                    lines between its "footprint.sh: stack" markers)
#   --check-readme   fails when that table differs from this build's figures
set -euo pipefail
cd "$(dirname "$0")/.."
readme_mode=
case "${1:-}" in
  --update-readme | --check-readme) readme_mode=$1; shift ;;
esac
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
declare -A most at_callback
for opt in O2 Os; do
  echo "stack, -$opt:"
  cis=$(find "$work/$opt/CMakeFiles/zelrds.dir" -name '*.ci')
  for root in ZEL_FmRDSDecode ZEL_RdsEncode; do
    # shellcheck disable=SC2086
    out=$(python3 bench/stack_depth.py "$root" $cis | c++filt)
    echo "$out" | sed 's/^/  /'
    most[$root.$opt]=$(echo "$out" | sed -n "s/^$root: \([0-9]*\) bytes of stack at most.*/\1/p")
    at_callback[$root.$opt]=$(echo "$out" | sed -n "s/^$root: \([0-9]*\) bytes in use when the callback.*/\1/p")
  done
done
[ -n "$readme_mode" ] || exit 0

# The stack table of bench/README.md, made from the figures above, with the
# compiler they hold for as CMake found it.
compiler_file=$(ls "$work"/O2/CMakeFiles/*/CMakeCXXCompiler.cmake | head -n 1)
compiler_of() { sed -n "s/^set(CMAKE_CXX_COMPILER_$1 \"\(.*\)\")/\1/p" "$compiler_file"; }
compiler="$(compiler_of ID | sed s/^GNU$/GCC/) $(compiler_of VERSION)"
table=$(mktemp)
trap 'rm -f "$table"' EXIT
{
  echo "| stack bytes ($compiler, $(uname -m)) | -O2 | -Os |"
  echo "|---|---:|---:|"
  echo "| \`ZEL_FmRDSDecode\`, deepest | ${most[ZEL_FmRDSDecode.O2]} | ${most[ZEL_FmRDSDecode.Os]} |"
  echo "| \`ZEL_FmRDSDecode\`, in use when the callback is called | ${at_callback[ZEL_FmRDSDecode.O2]} | ${at_callback[ZEL_FmRDSDecode.Os]} |"
  echo "| \`ZEL_RdsEncode\`, deepest | ${most[ZEL_RdsEncode.O2]} | ${most[ZEL_RdsEncode.Os]} |"
} >"$table"
begin='<!-- footprint.sh: stack (bench/footprint.sh --update-readme rewrites these lines) -->'
end='<!-- footprint.sh: stack end -->'
new=$(awk -v b="$begin" -v e="$end" -v t="$table" '
  $0 == b { print; while ((getline line < t) > 0) print line; skip = 1; next }
  $0 == e { skip = 0 }
  !skip { print }' bench/README.md)
grep -qxF "$begin" bench/README.md && grep -qxF "$end" bench/README.md ||
  { echo "footprint: the stack markers of bench/README.md are missing" >&2; exit 1; }
if [ "$readme_mode" = --update-readme ]; then
  printf '%s\n' "$new" >bench/README.md
  echo "footprint: bench/README.md stack table written"
elif [ "$new" != "$(cat bench/README.md)" ]; then
  echo "footprint: the stack table of bench/README.md is stale; run bench/footprint.sh --update-readme" >&2
  diff <(cat bench/README.md) <(printf '%s\n' "$new") >&2 || true
  exit 1
else
  echo "footprint: bench/README.md stack table up to date"
fi
