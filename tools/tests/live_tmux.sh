#!/bin/sh
# decode --output live in a terminal (a detached tmux pane): the panel shows
# the station's PS and RadioText, and is redrawn in place: the log comes in
# two parts a second apart, and the pane holds one panel, not two.
# Usage: live_tmux.sh TOOL CAPTURE PS RADIOTEXT
set -eu
tool=$1 capture=$2 ps=$3 rt=$4
# Skipped where the capture is absent, except in CI.
if [ ! -f "$capture" ]; then
  echo "no capture $capture"
  [ -z "${CI:-}" ] || exit 1
  exit 0
fi
# A server of our own, so that no other tmux session is touched.
sock="zelrds-live-test-$$"
out=$(mktemp)
trap 'tmux -L "$sock" kill-server 2>/dev/null || true; rm -f "$out"' EXIT
tmux -L "$sock" -f /dev/null new-session -d -x 100 -y 30 \
  "(head -n 300 '$capture'; sleep 1; cat '$capture') | '$tool' decode --output live --input hex; sleep 30"
# Up to 10 s for the whole capture's panel.
i=0
while [ $i -lt 50 ]; do
  tmux -L "$sock" capture-pane -p > "$out"
  grep -q "^RT      $rt" "$out" && break
  sleep 0.2
  i=$((i + 1))
done
cat "$out"
grep -q "^PS      $ps\$" "$out"
grep -q "^RT      $rt" "$out"
grep -q "^BLER    \[" "$out"
[ "$(grep -c '^PS ' "$out")" -eq 1 ]
echo "live view ok"
