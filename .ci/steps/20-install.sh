#!/usr/bin/env bash
# Installs the build into a temporary prefix and builds two hosts against
# it: one through the CMake package, one through pkg-config.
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
ls "$prefix"/lib*/libzelrds.so.0 "$prefix"/lib*/libzelrds.a >/dev/null
libdir=$(dirname "$(ls "$prefix"/lib*/libzelrds.so.0)")
readelf -d "$libdir/libzelrds.so" | grep -q 'SONAME.*libzelrds.so.0'

cmake -S tests/consumer -B "$prefix/consumer" -G Ninja -DCMAKE_PREFIX_PATH="$prefix" >/dev/null
cmake --build "$prefix/consumer" >/dev/null
LD_LIBRARY_PATH="$libdir" "$prefix/consumer/consumer"
"$prefix/consumer/consumer_static"

export PKG_CONFIG_PATH="$libdir/pkgconfig"
# shellcheck disable=SC2046
cc -std=c99 -Wall -Werror tests/consumer/consumer.c -o "$prefix/consumer_pc" $(pkg-config --cflags --libs zelrds)
LD_LIBRARY_PATH="$libdir" "$prefix/consumer_pc"
echo "install ok: CMake package and pkg-config"
