# Shared by the scripts: the packages a build needs and a configure+build step.
ZELRDS_BUILD_PACKAGES=(cmake ninja-build g++ googletest libcli11-dev nlohmann-json3-dev)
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
