#!/bin/sh
# Checks the shared library: every name of exported_names.txt is exported
# with C linkage, and no allocation function is imported.
set -eu
lib=$1
names=$2
defined=$(nm -D --defined-only "$lib" | awk '{print $3}')
status=0
while read -r name; do
  case "$name" in ''|'#'*) continue ;; esac
  if ! printf '%s\n' "$defined" | grep -qx "$name"; then
    echo "not exported: $name"
    status=1
  fi
done < "$names"
imports=$(nm -D --undefined-only "$lib" | awk '{print $2}' | sed 's/@.*//')
for bad in malloc calloc realloc free aligned_alloc posix_memalign _Znwm _Znam _Znwj _Znaj _ZdlPv _ZdaPv printf fprintf puts; do
  if printf '%s\n' "$imports" | grep -qx "$bad"; then
    echo "imports $bad"
    status=1
  fi
done
[ $status -eq 0 ] && echo "symbols ok: $(grep -cv '^#' "$names") names exported, no allocator imported"
exit $status
