#!/bin/sh
# Checks the shared signal library: it exports exactly the names of
# exported_names.txt, and prints nothing (it may allocate, but only in its
# create calls, which the tests and the fuzz harness drive).
set -eu
lib=$1
names=$2
want=$(grep -v '^#' "$names" | grep -v '^$' | sort)
have=$(nm -D --defined-only "$lib" | awk '$2 ~ /^[TDBR]$/ {print $3}' | grep -v '^_' | sort)
status=0
if [ "$want" != "$have" ]; then
  echo "exported names differ from $names:"
  printf '%s\n' "$want" >"${TMPDIR:-/tmp}/want.$$"
  printf '%s\n' "$have" | diff "${TMPDIR:-/tmp}/want.$$" - || true
  rm -f "${TMPDIR:-/tmp}/want.$$"
  status=1
fi
imports=$(nm -D --undefined-only "$lib" | awk '{print $2}' | sed 's/@.*//')
for bad in printf fprintf puts fputs fwrite write; do
  if printf '%s\n' "$imports" | grep -qx "$bad"; then
    echo "imports $bad"
    status=1
  fi
done
[ $status -eq 0 ] && echo "symbols ok: $(printf '%s\n' "$want" | wc -l) names exported, nothing printed"
exit $status
