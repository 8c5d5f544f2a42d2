#!/usr/bin/env bash
# Peer check of the bit layer: the bits of encoder groups, as ASCII 0/1 from
# zelrds_bits_ascii (ZEL_RdsEncode, then ZEL_RdsGroupToBits), decode in
# redsea (redsea --input bits, a black box) to the PI, PS and RadioText the
# encoder was given. Version A and B groups (offset C and C'), a stream
# starting in the middle of a block, a 64-character text.
# Usage: tests/peer_bits_redsea.sh REDSEA ZELRDS_BITS_ASCII
set -euo pipefail
redsea=${1:?usage: peer_bits_redsea.sh REDSEA ZELRDS_BITS_ASCII}
bits_ascii=${2:?usage: peer_bits_redsea.sh REDSEA ZELRDS_BITS_ASCII}

# name | PI | PS | RadioText | groups | feature mask (hex; PS 8, AF 10, RT 20) | bits dropped at the start
cases=(
  "0A 2A|D3C2|STATION1|Hello from the bit layer|300|38|0"
  "0B 2A|1234|ZELRDS 1|Version B groups carry offset C prime|300|28|0"
  "mid-block start|C95C|  ROCK  |Starts thirteen bits into a block|300|38|13"
  "64 characters|4569|KUFX FM |0123456789abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ+-|400|38|57"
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
  IFS='|' read -r name pi ps rt groups mask skip <<<"$row"
  if "$bits_ascii" "$pi" "$ps" "$rt" "$groups" "$mask" | tr -d '\n' | cut -c$((skip + 1))- |
    "$redsea" --input bits | python3 -c "$check" "$pi" "$ps" "$rt"; then
    echo "peer bits redsea: $name: ok"
  else
    echo "peer bits redsea: $name: FAILED"
    status=1
  fi
done
exit $status
