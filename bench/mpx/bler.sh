#!/usr/bin/env bash
# Block error rate against SNR for our demodulator and for redsea on the same
# files: a station (pilot and RDS, 171 kHz, the rate redsea works at) through
# the channel simulator at each SNR, decoded by both; the block error rate is
# 1 - blocks received intact / blocks the same decoder receives from the
# clean file (so that the blocks every decoder misses while it first
# acquires are not counted), counted in both decoders' hex output alike. Writes CSV (snr_db,ebn0_db,ours,redsea) to stdout.
# Usage: bench/mpx/bler.sh BUILD_DIR [SECONDS] [SNR...]
#   extra channel options in ZELRDS_MPX_CHANNEL (e.g. "--carrier-hz 5 --clock-ppm 50");
#   ZELRDS_MPX_NOISE=cnr with ZELRDS_MPX_CHANNEL=--fm steps the carrier-to-noise
#   ratio of a whole FM link instead (the first column is then that ratio)
set -euo pipefail
cd "$(dirname "$0")/../.."
build=${1:?usage: bler.sh BUILD_DIR [SECONDS] [SNR...]}
secs=${2:-120}
shift $(( $# >= 2 ? 2 : 1 ))
snrs=("$@")
[ ${#snrs[@]} -gt 0 ] || snrs=(-2 -1 0 1 2 3 4 5 6 7 8)
zelrds=$build/tools/zelrds
redsea=$(scripts/peers.sh redsea)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
# The station for SECONDS (11.4 groups a second).
groups=$(python3 -c "print(round($secs * 1187.5 / 104))")
"$zelrds" encode --pi 0xD311 --pty 10 --ps ZELRDS --rt 'zelrds: RDS from and to the multiplex signal' \
  --ct 2026-12-24T19:00:00+01:00 --groups "$groups" --output mpx --rate 171000 --pilot --file "$work/clean.wav"
# Blocks intact in hex groups (---- marks a block not received).
intact() { awk '{for (i = 1; i <= NF; ++i) if ($i != "----") n++} END {print n + 0}'; }
ours_clean=$("$zelrds" decode --output hex "$work/clean.wav" | intact)
redsea_clean=$("$redsea" -x -f "$work/clean.wav" | intact)
echo "snr_db,ebn0_db,ours,redsea"
for snr in "${snrs[@]}"; do
  # shellcheck disable=SC2086
  "$zelrds" channel "$work/clean.wav" "$work/noisy.wav" --"${ZELRDS_MPX_NOISE:-snr}" "$snr" --seed 7 ${ZELRDS_MPX_CHANNEL:-}
  # A signal lost in the noise is no error of the script.
  ours=$("$zelrds" decode --output hex "$work/noisy.wav" 2>/dev/null | intact || true)
  theirs=$("$redsea" -x -f "$work/noisy.wav" | intact)
  ebn0=""
  [ "${ZELRDS_MPX_NOISE:-snr}" = snr ] && ebn0=$(python3 -c "print('%.2f' % ($snr + 6.02))")
  python3 -c "print('%s,%s,%.5f,%.5f' % ('$snr', '$ebn0', max(0, 1 - $ours / $ours_clean), max(0, 1 - $theirs / $redsea_clean)))"
done
