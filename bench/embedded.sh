#!/usr/bin/env bash
# Figures of the bare-metal builds for bench/README.md: per target, flash
# (text + rodata) and RAM (data + bss) of each half, the stack depth of a
# decode and an encode call (stack painting in the device test), and the
# instructions executed per group, counted under qemu with an exec trace of
# one instruction per block (-singlestep -d exec,nochain) limited to the
# library's code between the device test's two markers: a decode of the real
# capture in calls of 16 records and a continuous encode (PS, AF,
# RadioText, PTY name) in calls of 255 groups, neither with the test's
# callback. Output also goes to build-embedded-bench/results.txt.
#
# Usage: bench/embedded.sh [TARGET...]   (default: cortex-m0plus cortex-m3 cortex-m4f)
set -euo pipefail
cd "$(dirname "$0")/.."
. scripts/common.sh
scripts/deps.sh "${ZELRDS_BUILD_PACKAGES[@]}" "${ZELRDS_EMBEDDED_PACKAGES[@]}" binutils
work=build-embedded-bench
mkdir -p "$work"
targets=("$@")
[ ${#targets[@]} -gt 0 ] || targets=(cortex-m0plus cortex-m3 cortex-m4f)
host_run=$(zelrds_device_host "$work/host")
fifo=$work/trace.fifo

symbol() { arm-none-eabi-nm "$1" | awk -v name="$2" '$3 == name {print "0x" $1}'; }

{
  echo "== commit $(git rev-parse --short HEAD), $(arm-none-eabi-gcc --version | head -1), $(qemu-system-arm --version | head -1)"
  for target in "${targets[@]}"; do
    dir=$work/$target
    zelrds_device_build "$target" "$dir" "$host_run"
    elf=$dir/tests/embedded/zelrds_device_test.elf
    board=$(cat "$dir/tests/embedded/board")
    echo
    echo "== $target ($board), -Os"
    python3 bench/embedded.py sizes "$dir"
    qemu=(qemu-system-arm -M "$board" -display none -monitor none -serial none
      -semihosting-config enable=on,target=native -kernel "$elf")
    out=$("${qemu[@]}" 2>&1) || { echo "$out"; exit 1; }
    echo "$out" | grep -E '^(device test: |stack bytes)'
    decoded=$(echo "$out" | sed -n 's/^measured: decode \([0-9]*\) groups.*/\1/p')
    encoded=$(echo "$out" | sed -n 's/^measured: .*encode \([0-9]*\) groups/\1/p')
    start=$(symbol "$elf" __traced_start)
    end=$(symbol "$elf" __traced_end)
    rm -f "$fifo"
    mkfifo "$fifo"
    python3 bench/embedded.py count "$elf" "$decoded" "$encoded" <"$fifo" &
    counter=$!
    "${qemu[@]}" -singlestep -d exec,nochain -D "$fifo" \
      -dfilter "$start..$(printf '0x%x' $((end - 1))),$(symbol "$elf" bench_begin)+2,$(symbol "$elf" bench_end)+2" >/dev/null 2>&1
    wait "$counter"
    rm -f "$fifo"
  done
} 2>&1 | tee "$work/results.txt"
