#!/usr/bin/env bash
# The tool benchmark: `zelrds decode` of a large hex group log to JSON Lines,
# in groups per second on one core, against only reading the same lines and
# splitting them into blocks (zelrds_split_lines).
#
# Usage: bench/tool_bench.sh [BUILD_DIR] [GROUPS]
#   BUILD_DIR  a build with -DZELRDS_BUILD_BENCH=ON (default build-bench)
#   GROUPS     groups in the generated log (default 1000000)
# Two logs are generated: the benchmark station (every group type, no
# errors) and the real captures repeated to the same length.
set -euo pipefail
cd "$(dirname "$0")/.."
build=${1:-build-bench}
groups=${2:-1000000}
tool=$build/tools/zelrds
gen=$build/bench/zelrds_bench
split=$build/bench/zelrds_split_lines
# The real captures: the folder the build was configured with.
real_dir=$(sed -n 's/^ZELRDS_REAL_DATA_DIR:[A-Z]*=//p' "$build/CMakeCache.txt" 2>/dev/null || true)
for f in "$gen" "$split"; do
  [ -x "$f" ] || { echo "tool_bench: $f missing: build with -DZELRDS_BUILD_BENCH=ON" >&2; exit 1; }
done
if [ ! -x "$tool" ]; then
  echo "tool_bench: skipped: $tool not built"
  exit 0
fi

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
"$gen" --hex-log="$groups" > "$work/station.hex"
if compgen -G "$real_dir/*.hex" >/dev/null; then
  : > "$work/real.hex"
  while [ "$(wc -l < "$work/real.hex")" -lt "$groups" ]; do
    cat "$real_dir"/*.hex >> "$work/real.hex"
  done
  head -n "$groups" "$work/real.hex" > "$work/real1.hex" && mv "$work/real1.hex" "$work/real.hex"
fi

# One core, so that the figure is the tool's own single-threaded rate.
pin=()
command -v taskset >/dev/null && pin=(taskset -c "${ZELRDS_BENCH_CPU:-1}")
runs=${ZELRDS_BENCH_RUNS:-3}

# best_of INPUT OUTPUT COMMAND...: the shortest elapsed time of $runs runs
# (seconds, from the clock in ns), with user+system seconds and the largest
# resident set (kB) of that run from /usr/bin/time.
best_of() {
  local input=$1 output=$2
  shift 2
  local best="" t0 t1 e u s m
  for _ in $(seq "$runs"); do
    t0=$(date +%s%N)
    /usr/bin/time -f '%U %S %M' -o "$work/time" "${pin[@]}" "$@" < "$input" > "$output"
    t1=$(date +%s%N)
    read -r u s m < "$work/time"
    e=$(awk -v a="$t0" -v b="$t1" 'BEGIN { printf "%.4f", (b - a) / 1e9 }')
    if [ -z "$best" ] || awk -v a="$e" -v b="${best%% *}" 'BEGIN{exit !(a<b)}'; then
      best="$e $u $s $m"
    fi
  done
  echo "$best"
}

printf '%-8s %-22s %9s %9s %12s %8s %9s\n' log command elapsed_s cpu_s Mgroups/s x_split maxrss_MB
for log in station real; do
  input=$work/$log.hex
  [ -s "$input" ] || continue
  n=$(wc -l < "$input")
  read -r se su ss sm <<< "$(best_of "$input" /dev/null "$split")"
  row() {  # LABEL ELAPSED USER SYS MAXRSS
    awk -v name="$log" -v what="$1" -v n="$n" -v e="$2" -v c="$(awk -v u="$3" -v s="$4" 'BEGIN{print u+s}')" \
        -v m="$5" -v base="$se" 'BEGIN {
      printf "%-8s %-22s %9.3f %9.2f %12.2f %8.1f %9.1f\n", name, what, e, c, n / e / 1e6, e / base, m / 1024 }'
  }
  row "split lines" "$se" "$su" "$ss" "$sm"
  # Default output (confirmed values, each change once), then every event.
  for mode in "" --raw; do
    read -r te tu ts tm <<< "$(best_of "$input" "$work/out.jsonl" "$tool" decode $mode)"
    row "zelrds decode $mode" "$te" "$tu" "$ts" "$tm"
    echo "         ($n groups in, $(wc -l < "$work/out.jsonl") JSON lines out)"
  done
done
