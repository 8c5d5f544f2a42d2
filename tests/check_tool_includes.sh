#!/bin/sh
# Checks that the tool is a host like any other: every header a file under
# tools/ includes is the tool's own (found beside the file or in a folder
# above it, up to tools/) or
# an installed one (include/), never one of decoder/, encoder/, bits/ or mpx/.
# Usage: check_tool_includes.sh SOURCE_DIR
set -eu
root=$1
# Temporary exceptions, each with its reason; remove a line once its include
# is gone. None at present.
exceptions=""
status=0
files=$(find "$root/tools" -type f \( -name '*.cpp' -o -name '*.h' -o -name '*.c' -o -name '*.hpp' \))
for f in $files; do
  dir=$(dirname "$f")
  # Quoted includes: the tool's own or installed.
  for h in $(sed -n 's/^[[:space:]]*#[[:space:]]*include[[:space:]]*"\([^"]*\)".*/\1/p' "$f"); do
    [ -f "$root/include/$h" ] && continue
    d=$dir
    while [ ! -f "$d/$h" ] && [ "$d" != "$root/tools" ]; do d=$(dirname "$d"); done
    [ -f "$d/$h" ] && continue
    case " $exceptions " in *" $h "*) continue ;; esac
    echo "${f#"$root"/}: includes \"$h\", neither the tool's own nor an installed header"
    status=1
  done
  # Angle includes must not reach into the library's folders either.
  for h in $(sed -n 's/^[[:space:]]*#[[:space:]]*include[[:space:]]*<\([^>]*\)>.*/\1/p' "$f"); do
    case "$h" in decoder/*|encoder/*|bits/*|mpx/*)
      echo "${f#"$root"/}: includes <$h>, a library-private header"
      status=1 ;;
    esac
  done
done
[ $status -eq 0 ] && echo "tool includes ok: $(printf '%s\n' $files | wc -l) files, installed headers only (exceptions: ${exceptions:-none})"
exit $status
