#!/usr/bin/env bash
# Installs the build into a temporary prefix and builds hosts of the core
# library and of the signal library against it, each linked shared and
# static, through the CMake package and through pkg-config.
set -euo pipefail
. scripts/common.sh
scripts/deps.sh "${ZELRDS_BUILD_PACKAGES[@]}" pkg-config
prefix=$(mktemp -d)
trap 'rm -rf "$prefix"' EXIT
# The GCC Release build of the matrix step, as a packager would make it.
dir=${ZELRDS_INSTALL_BUILD_DIR:-build-matrix/gcc-Release}
[ -f "$dir/build.ninja" ] || zelrds_build "$dir" -DCMAKE_BUILD_TYPE=Release >/dev/null
cmake --install "$dir" --prefix "$prefix" >/dev/null
test -f "$prefix/include/zel_rds.h"
test -f "$prefix/include/zel_rds_bits.h"
test -f "$prefix/include/zel_rds_internal.h"
test -f "$prefix/include/zel_rds_fields.h"
ls "$prefix"/lib*/libzelrds.so.0 "$prefix"/lib*/libzelrds.a >/dev/null
libdir=$(dirname "$(ls "$prefix"/lib*/libzelrds.so.0)")
readelf -d "$libdir/libzelrds.so" | grep -q 'SONAME.*libzelrds.so.0'

cmake -S tests/consumer -B "$prefix/consumer" -G Ninja -DCMAKE_PREFIX_PATH="$prefix" >/dev/null
cmake --build "$prefix/consumer" >/dev/null
LD_LIBRARY_PATH="$libdir" "$prefix/consumer/consumer"
"$prefix/consumer/consumer_static"

LD_LIBRARY_PATH="$libdir" "$prefix/consumer/consumer_mpx"
"$prefix/consumer/consumer_mpx_static"
! ldd "$prefix/consumer/consumer_mpx_static" | grep -q libzelrds

# pkg-config, shared; then static, from a copy of the prefix without the
# shared libraries, as a static-only package installs it: the flags alone
# must name every library the link needs.
static=$(mktemp -d)
trap 'rm -rf "$prefix" "$static"' EXIT
cp -a "$prefix/." "$static/"
rm -f "$static"/lib*/libzelrds*.so*
slibdir=$(dirname "$(ls "$static"/lib*/libzelrds.a)")
for lib in zelrds zelrds_mpx; do
  src=tests/consumer/consumer.c
  [ "$lib" = zelrds ] || src=tests/consumer/consumer_mpx.c
  # shellcheck disable=SC2046
  cc -std=c99 -Wall -Werror "$src" -o "$prefix/${lib}_pc" \
    $(PKG_CONFIG_PATH="$libdir/pkgconfig" pkg-config --cflags --libs "$lib")
  LD_LIBRARY_PATH="$libdir" "$prefix/${lib}_pc"
  # shellcheck disable=SC2046
  cc -std=c99 -Wall -Werror "$src" -o "$prefix/${lib}_pc_static" \
    $(PKG_CONFIG_PATH="$slibdir/pkgconfig" pkg-config --static --cflags --libs "$lib")
  "$prefix/${lib}_pc_static"
done
! PKG_CONFIG_PATH="$libdir/pkgconfig" pkg-config --cflags zelrds zelrds_mpx | grep -q SHARED_LIBRARY
# The Python module, where the build has it: importable from the prefix alone.
if [ -f "$dir/python/zelrds/__init__.py" ]; then
  PYTHONPATH="$prefix/lib/python3/dist-packages" /usr/bin/python3 -c \
    'import zelrds; g = zelrds.encode({"pi": "0xD311", "ps": "BAYERN 1"}, groups=40); assert [e["ps"] for e in zelrds.decode_groups(g) if e["event"] == "ps"] == ["BAYERN 1"]'
  echo "install ok: the Python module"
fi
echo "install ok: both libraries, shared and static, through the CMake package and pkg-config"
