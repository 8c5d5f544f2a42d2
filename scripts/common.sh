# Shared by the scripts: the packages a build needs and a configure+build step.
ZELRDS_BUILD_PACKAGES=(cmake ninja-build g++ googletest libcli11-dev nlohmann-json3-dev python3
  libliquid-dev libsndfile1-dev
  python3-dev pybind11-dev python3-numpy python3-pytest python3-matplotlib tmux)
# The bare-metal builds and their emulator (.ci/steps/45-embedded.sh, bench/embedded.sh).
ZELRDS_EMBEDDED_PACKAGES=(gcc-arm-none-eabi libstdc++-arm-none-eabi-dev libnewlib-arm-none-eabi
  qemu-system-arm)
ZELRDS_JOBS="${ZELRDS_JOBS:-$(nproc)}"

# Every configure step of the scripts: warnings are errors in our builds,
# and the folder of real captures, when the environment names one, replaces
# the default of the CMake cache variable ZELRDS_REAL_DATA_DIR.
ZELRDS_CMAKE_ARGS=(-DZELRDS_WERROR=ON)
if [ -n "${ZELRDS_REAL_DATA_DIR:-}" ]; then
  ZELRDS_CMAKE_ARGS+=("-DZELRDS_REAL_DATA_DIR=$ZELRDS_REAL_DATA_DIR")
fi

# zelrds_build DIR [CMAKE ARGS...]: configures and builds the project in DIR.
zelrds_build() {
  local dir=$1
  shift
  cmake -S . -B "$dir" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo "${ZELRDS_CMAKE_ARGS[@]}" "$@" >/dev/null
  cmake --build "$dir" -j "$ZELRDS_JOBS"
}

# zelrds_cached DIR NAME: the value of NAME in the CMake cache of DIR.
zelrds_cached() {
  sed -n "s/^$2:[A-Z]*=//p" "$1/CMakeCache.txt"
}

# run_logged LOG COMMAND...: runs quietly, shows the whole log when it fails.
run_logged() {
  local log=$1
  shift
  if ! "$@" >"$log" 2>&1; then
    cat "$log"
    echo "failed: $*"
    return 1
  fi
}

# zelrds_device_host HOST_DIR: builds the device test's host run in the host
# build HOST_DIR (configured first if it is not) and prints its path.
zelrds_device_host() {
  local dir=$1
  [ -f "$dir/CMakeCache.txt" ] || cmake -S . -B "$dir" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
    "${ZELRDS_CMAKE_ARGS[@]}" >/dev/null
  cmake --build "$dir" --target zelrds_device_test_host -j "$ZELRDS_JOBS" >/dev/null
  echo "$(cd "$dir" && pwd)/tests/zelrds_device_test_host"
}

# zelrds_device_build TARGET DIR HOST_RUN: the bare-metal build for TARGET
# (cmake/toolchains/TARGET.cmake) in DIR, quiet unless it fails.
zelrds_device_build() {
  cmake --no-warn-unused-cli -S . -B "$2" -G Ninja -DCMAKE_TOOLCHAIN_FILE="cmake/toolchains/$1.cmake" \
    -DCMAKE_BUILD_TYPE=MinSizeRel -DZELRDS_HOST_SELFTEST="$3" "${ZELRDS_CMAKE_ARGS[@]}" >/dev/null
  if ! cmake --build "$2" -j "$ZELRDS_JOBS" >"$2/build.log" 2>&1; then
    cat "$2/build.log"
    return 1
  fi
}
