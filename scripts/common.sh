# Shared by the scripts: the packages a build needs and a configure+build step.
ZELRDS_BUILD_PACKAGES=(cmake ninja-build g++ googletest libcli11-dev nlohmann-json3-dev libliquid-dev libsndfile1-dev)
ZELRDS_JOBS="${ZELRDS_JOBS:-$(nproc)}"

# zelrds_build DIR [CMAKE ARGS...]: configures and builds the project in DIR.
zelrds_build() {
  local dir=$1
  shift
  cmake -S . -B "$dir" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo "$@" >/dev/null
  cmake --build "$dir" -j "$ZELRDS_JOBS"
}
