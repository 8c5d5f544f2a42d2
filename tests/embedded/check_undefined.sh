#!/bin/sh
# Checks a bare-metal build of the static library: the only symbols it needs
# from outside are the C library's memory functions and the compiler's own
# 32-bit helpers (ARMv6-M has no divide instruction); no C++ runtime (no
# __cxa_*, no unwinder, no operator new), no 64-bit arithmetic helper, no
# other C library function, and no static constructor to run at start-up.
# Usage: check_undefined.sh LIBRARY.a [NM]
set -eu
lib=$1
nm=${2:-arm-none-eabi-nm}
allowed='memcpy memmove memset memcmp
__aeabi_uidiv __aeabi_uidivmod __aeabi_idiv __aeabi_idivmod
__gnu_thumb1_case_sqi __gnu_thumb1_case_uqi __gnu_thumb1_case_shi __gnu_thumb1_case_uhi __gnu_thumb1_case_si'
defined=$("$nm" --defined-only "$lib" | awk 'NF == 3 {print $3}' | sort -u)
needed=$("$nm" --undefined-only "$lib" | awk 'NF == 2 && $1 == "U" {print $2}' | sort -u)
status=0
outside=""
for sym in $needed; do
  if printf '%s\n' "$defined" | grep -qx "$sym"; then continue; fi
  outside="$outside $sym"
  if ! printf '%s\n' "$allowed" | tr ' ' '\n' | grep -qx "$sym"; then
    echo "needs $sym"
    status=1
  fi
done
if "$nm" -A "$lib" 2>/dev/null | grep -qE '__static_initialization|_GLOBAL__sub_I_'; then
  echo "has a static constructor"
  status=1
fi
[ $status -eq 0 ] && echo "symbols ok: needs only${outside:- nothing}"
exit $status
