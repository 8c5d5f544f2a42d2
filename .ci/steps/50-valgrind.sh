#!/usr/bin/env bash
# The whole test suite once under Valgrind's memcheck: no invalid access, no
# use of uninitialised bytes, no leak. Reuses the build of scripts/test.sh
# (an ordinary build, without sanitizers, which Valgrind cannot run under).
set -euo pipefail
. scripts/common.sh
scripts/deps.sh "${ZELRDS_BUILD_PACKAGES[@]}" valgrind
dir=${ZELRDS_VALGRIND_BUILD_DIR:-build}
zelrds_build "$dir" >/dev/null
memcheck=(valgrind --tool=memcheck --error-exitcode=99 --leak-check=full
  --errors-for-leak-kinds=definite,indirect --show-leak-kinds=definite,indirect -q)
t0=$(date +%s)
"${memcheck[@]}" "$dir/tests/zelrds_tests" --gtest_brief=1
"${memcheck[@]}" "$dir/tests/zelrds_c_api_test"
# The tool's own tests, when the tool is built.
if [ -x "$dir/tools/tests/zelrds_cli_tests" ]; then
  "${memcheck[@]}" "$dir/tools/tests/zelrds_cli_tests" --gtest_brief=1
fi
# The live encoder's end-to-end tests with the tool itself under memcheck
# (its exit status, checked by the tests, is 99 on any error): 29 s on 2 cores,
# 11 of them the two stalled-reader tests, which leave the output unread.
if [ -x "$dir/tools/live/tests/zelrds_live_tests" ]; then
  ZELRDS_LIVE_TOOL_WRAPPER="${memcheck[*]}" "$dir/tools/live/tests/zelrds_live_tests" --gtest_brief=1
fi
echo "valgrind: memcheck clean over the test suite in $(($(date +%s) - t0)) s"
