#!/usr/bin/env bash
# Peer check of the bit layer: the bits of `zelrds encode --output bits`
# (the encoder's groups with their checkwords, ASCII 0/1, one group a line)
# decode in redsea (redsea --input bits, a black box) to the PI, PS and
# RadioText the encoder was given. Version A and B groups (offset C and C'),
# a stream starting in the middle of a block, a 64-character text.
# Usage: tests/peer_bits_redsea.sh REDSEA ZELRDS
set -euo pipefail
redsea=${1:?usage: peer_bits_redsea.sh REDSEA ZELRDS}
zelrds=${2:?usage: peer_bits_redsea.sh REDSEA ZELRDS}

# name | PI | PS | RadioText | groups | more encode options | bits dropped at the start
cases=(
  "0A 2A|D3C2|STATION1|Hello from the bit layer|300|--af 87.6,101.5|0"
  "0B 2A|1234|ZELRDS 1|Version B groups carry offset C prime|300||0"
  "mid-block start|C95C|  ROCK  |Starts thirteen bits into a block|300|--af 87.6,101.5|13"
  "64 characters|4569|KUFX FM |0123456789abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ+-|400|--af 87.6,101.5|57"
)
# Reads redsea's JSON lines; every line's PI, and every PS and RadioText
# reported, must be the station's.
check='
import json, sys
want_pi, want_ps, want_rt = "0x" + sys.argv[1].upper(), sys.argv[2], sys.argv[3]
pis, pss, rts = set(), set(), set()
for line in sys.stdin:
    if not line.strip():
        continue
    obj = json.loads(line)
    pis.add(obj.get("pi"))
    if "ps" in obj:
        pss.add(obj["ps"])
    if "radiotext" in obj:
        rts.add(obj["radiotext"].rstrip())
ok = pis == {want_pi} and pss == {want_ps} and rts == {want_rt}
if not ok:
    print(f"  want PI {want_pi}, PS {want_ps!r}, RT {want_rt!r}", file=sys.stderr)
    print(f"  got  PI {sorted(p for p in pis if p)}, PS {sorted(pss)}, RT {sorted(rts)}", file=sys.stderr)
sys.exit(0 if ok else 1)

'
status=0
for row in "${cases[@]}"; do
  IFS='|' read -r name pi ps rt groups more skip <<<"$row"
  # shellcheck disable=SC2086 # the options are words
  if "$zelrds" encode --pi "0x$pi" --ps "$ps" --rt "$rt" --groups "$groups" $more --output bits |
    tr -d '\n' | cut -c$((skip + 1))- | "$redsea" --input bits | python3 -c "$check" "$pi" "$ps" "$rt"; then
    echo "peer bits redsea: $name: ok"
  else
    echo "peer bits redsea: $name: FAILED"
    status=1
  fi
done
exit $status
