#!/usr/bin/env bash
# The library built for bare-metal Cortex-M0+, M3 and M4F (Debian's
# gcc-arm-none-eabi, cmake/toolchains/cortex-*.cmake), its undefined symbols
# checked (tests/embedded/check_undefined.sh), and the device test
# (tests/embedded/) run under qemu-system-arm on the micro:bit (Cortex-M0),
# mps2-an385 (M3) and mps2-an386 (M4): it decodes a real capture and encodes
# a station, and must match the digests of the same run on the host.
# Then bench/embedded.sh once on the M3, as a smoke run of the figures.
# About 15 s on 2 cores (taskset -c 0,1) once scripts/test.sh has built
# the host: the four bare-metal builds and the traced run.
set -euo pipefail
. scripts/common.sh
scripts/deps.sh "${ZELRDS_BUILD_PACKAGES[@]}" "${ZELRDS_EMBEDDED_PACKAGES[@]}"
t0=$(date +%s)
host_run=$(zelrds_device_host "${ZELRDS_EMBEDDED_HOST_BUILD:-build}")
for target in ${ZELRDS_EMBEDDED_TARGETS:-cortex-m0plus cortex-m3 cortex-m4f}; do
  dir=${ZELRDS_EMBEDDED_BUILD_PREFIX:-build}-$target
  zelrds_device_build "$target" "$dir" "$host_run"
  if ! ctest --test-dir "$dir" -V >"$dir/ctest.log" 2>&1; then
    cat "$dir/ctest.log"
    echo "embedded $target: FAILED"
    exit 1
  fi
  grep -E 'symbols ok|device test: |stack bytes' "$dir/ctest.log" | sed 's/^[0-9]*: //'
  echo "embedded $target: library $(arm-none-eabi-size -t "$dir/libzelrds.a" |
    awk 'END {print $1 " bytes of text and rodata, " $3 " of bss"}')"
done
# The figures' script once on one target (no figures kept), so that it keeps
# working: sizes, stack and the instruction count under the trace.
bench/embedded.sh cortex-m3 | grep -E '^(decode|encode):'
echo "embedded: done in $(($(date +%s) - t0)) s"
