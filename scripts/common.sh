# Shared by the scripts: the packages a build needs and a configure+build step.
ZELRDS_BUILD_PACKAGES=(cmake ninja-build g++ googletest libcli11-dev nlohmann-json3-dev python3)
# The bare-metal builds and their emulator (.ci/steps/45-embedded.sh, bench/embedded.sh).
ZELRDS_EMBEDDED_PACKAGES=(gcc-arm-none-eabi libstdc++-arm-none-eabi-dev libnewlib-arm-none-eabi
  qemu-system-arm)
ZELRDS_JOBS="${ZELRDS_JOBS:-$(nproc)}"

# zelrds_build DIR [CMAKE ARGS...]: configures and builds the project in DIR.
zelrds_build() {
  local dir=$1
  shift
  cmake -S . -B "$dir" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo "$@" >/dev/null
  cmake --build "$dir" -j "$ZELRDS_JOBS"
}
