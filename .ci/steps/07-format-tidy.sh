#!/usr/bin/env bash
# Formatting and a small static analysis, with Debian's clang tools: every
# C and C++ file the project tracks is as clang-format leaves it
# (.clang-format), and clang-tidy finds none of the faults .clang-tidy names
# in the libraries, the tool and the Python module (not the tests). About 90 s on 2 cores.
set -euo pipefail
. scripts/common.sh
scripts/deps.sh "${ZELRDS_BUILD_PACKAGES[@]}" clang-format clang-tidy clang
mapfile -t sources < <(git ls-files '*.c' '*.cpp' '*.h')
unformatted=$(clang-format --dry-run "${sources[@]}" 2>&1 | grep -c 'warning:' || true)
if [ "$unformatted" -ne 0 ]; then
  clang-format --dry-run "${sources[@]}" 2>&1 | grep 'warning:' | cut -d: -f1 | sort -u
  echo "format: $unformatted places differ from clang-format (run: git ls-files '*.c' '*.cpp' '*.h' | xargs clang-format -i)"
  exit 1
fi
echo "format: ${#sources[@]} files as clang-format leaves them"
dir=build-tidy
cmake -S . -B "$dir" -G Ninja -DCMAKE_BUILD_TYPE=Debug -DCMAKE_EXPORT_COMPILE_COMMANDS=ON \
  -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ "${ZELRDS_CMAKE_ARGS[@]}" >/dev/null
# The libraries, the extension, the tool, the Python module and the
# examples; the tests are left out, which keeps the step near a minute.
run-clang-tidy -p "$dir" -j "$ZELRDS_JOBS" -quiet \
  "^$PWD/(decoder|encoder|bits|ext|mpx|tools|examples|python)/(?!.*tests/)" >"$dir/tidy.log" 2>&1 || {
  grep -E 'error:|warning:' "$dir/tidy.log" | sort -u | head -100
  echo "tidy: clang-tidy found faults (log: $dir/tidy.log)"
  exit 1
}
echo "tidy: no findings"
