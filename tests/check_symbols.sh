#!/bin/sh
# Checks a shared library's exports: it exports exactly the names of the
# list (C linkage; nothing more, nothing less) and imports none of the
# functions named after the list (an allocator, a printer).
#   check_symbols.sh LIBRARY NAMES_FILE [FORBIDDEN_IMPORT...]
# That every listed name is declared in an installed header is checked by
# the program zelrds_declared_names() makes (cmake/ZelrdsExports.cmake).
set -eu
lib=$1
names=$2
shift 2
want=$(grep -v '^#' "$names" | grep -v '^$' | sort)
# Every defined name counts (functions, data, weak and unique ones, a C++
# name that slipped out), except the implementation's own: version nodes
# and names that start with two underscores (a sanitizer's runtime hooks).
have=$(nm -D --defined-only "$lib" | awk 'NF == 3 && $2 != "A" {print $3}' | grep -v '^__' | sort)
status=0
if [ "$want" != "$have" ]; then
  echo "exported names differ from $names (< listed only, > exported only):"
  printf '%s\n' "$want" >"${TMPDIR:-/tmp}/want.$$"
  printf '%s\n' "$have" | diff "${TMPDIR:-/tmp}/want.$$" - | grep '^[<>]' || true
  rm -f "${TMPDIR:-/tmp}/want.$$"
  status=1
fi
imports=$(nm -D --undefined-only "$lib" | awk '{print $2}' | sed 's/@.*//')
for bad in "$@"; do
  if printf '%s\n' "$imports" | grep -qx "$bad"; then
    echo "imports $bad"
    status=1
  fi
done
[ $status -eq 0 ] && echo "symbols ok: exactly the $(printf '%s\n' "$want" | wc -l) names listed, none of $# imports"
exit $status
