#!/usr/bin/env bash
# gr-rds (GNU Radio, Debian package gr-rds: about 190 packages, so not in CI)
# against ours: its encoder's MPX (headless flowgraph tx_mpx.py, 228 kHz) decoded
# by us, and our MPX decoded by its receiver (rx_mpx.py).
# Usage: bench/mpx/gr_rds.sh BUILD_DIR
set -euo pipefail
cd "$(dirname "$0")/../.."
zelrds=$1/tools/zelrds
peers=${ZELRDS_PEERS_DIR:-$PWD/../shared/peers}
scripts/deps.sh gr-rds python3-numpy
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
/usr/bin/python3 "$peers/gr-rds/tx_mpx.py" "$work/gr.wav" 30 0 'GR RDS' 'Text from gr-rds' >/dev/null 2>&1
echo "gr-rds -> zelrds:"
"$zelrds" decode --output summary "$work/gr.wav"
# 30 s: 343 groups.
"$zelrds" encode --pi 0xD311 --pty 10 --groups 343 --output mpx --rate 228000 --pilot --ps 'ZEL RDS' \
  --rt 'zelrds into gr-rds' --file "$work/ours.wav"
echo "zelrds -> gr-rds:"
/usr/bin/python3 "$peers/gr-rds/rx_mpx.py" "$work/ours.wav" 2>&1 | sort | uniq -c | sort -rn | head -n 12
