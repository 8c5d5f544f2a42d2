#!/usr/bin/env bash
# The build matrix: Release, Debug and RelWithDebInfo with GCC and Clang, each
# with warnings as errors and the whole suite run. GCC RelWithDebInfo is the
# build of scripts/test.sh, not made again. Each build has the library and
# its tests; the Release ones (-O3, where GCC's array-bounds analysis found
# the most) the tool and its tests too, which are most of the build time, so
# that the tool is built with both compilers at -O3 and with GCC at -O2 -g
# (scripts/test.sh). GoogleTest is the prebuilt one (libgtest-dev), not built
# again in every configuration. About 245 s on 2 cores (taskset, ZELRDS_JOBS=2).
# ZELRDS_MATRIX lists the builds as COMPILER:TYPE (default: the five above).
set -euo pipefail
. scripts/common.sh
scripts/deps.sh "${ZELRDS_BUILD_PACKAGES[@]}" clang-14 libgtest-dev
matrix=${ZELRDS_MATRIX:-gcc:Release gcc:Debug clang:Release clang:Debug clang:RelWithDebInfo}
for entry in $matrix; do
  compiler=${entry%%:*}
  type=${entry#*:}
  case "$compiler" in
    gcc) cc=gcc cxx=g++ ;;
    clang) cc=clang-14 cxx=clang++-14 ;;
    *) echo "matrix: unknown compiler $compiler" >&2; exit 1 ;;
  esac
  dir=build-matrix/$compiler-$type
  tools=OFF
  [ "$type" = Release ] && tools=ON
  mkdir -p "$dir"
  t0=$(date +%s)
  CC=$cc CXX=$cxx run_logged "$dir/build.log" zelrds_build "$dir" -DCMAKE_BUILD_TYPE="$type" \
    -DCMAKE_C_COMPILER="$cc" -DCMAKE_CXX_COMPILER="$cxx" -DZELRDS_SYSTEM_GTEST=ON -DZELRDS_BUILD_TOOLS="$tools"
  t1=$(date +%s)
  run_logged "$dir/ctest.log" ctest --test-dir "$dir" --output-on-failure -j "$ZELRDS_JOBS"
  echo "matrix $compiler $type: built in $((t1 - t0)) s; $(grep -o '[0-9]*% tests passed.*' "$dir/ctest.log")" \
    "in $(($(date +%s) - t1)) s"
done
