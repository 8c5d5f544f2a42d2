# Shared part of the bare-metal Cortex-M toolchains: Debian's
# gcc-arm-none-eabi, code for a microcontroller's flash (Thumb, -Os, no
# exceptions or RTTI, one section per function and object so that a device's
# link keeps only what it calls). Only the static library is built; a host
# program is linked by the device's own build (see tests/embedded/).
# REQUIRES: ZELRDS_ARM_CPU_FLAGS set by the including toolchain file.
set(CMAKE_SYSTEM_NAME Generic)
set(CMAKE_SYSTEM_PROCESSOR arm)
set(CMAKE_C_COMPILER arm-none-eabi-gcc)
set(CMAKE_CXX_COMPILER arm-none-eabi-g++)
set(CMAKE_ASM_COMPILER arm-none-eabi-gcc)
# No operating system to link a test executable against at configure time.
set(CMAKE_TRY_COMPILE_TARGET_TYPE STATIC_LIBRARY)
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)

set(ZELRDS_ARM_FLAGS "${ZELRDS_ARM_CPU_FLAGS} -mthumb -ffunction-sections -fdata-sections")
set(CMAKE_C_FLAGS_INIT "${ZELRDS_ARM_FLAGS}")
set(CMAKE_CXX_FLAGS_INIT "${ZELRDS_ARM_FLAGS} -fno-exceptions -fno-rtti")
set(CMAKE_ASM_FLAGS_INIT "${ZELRDS_ARM_FLAGS}")
# Flash is what a microcontroller is short of: every build type optimises
# for size (RelWithDebInfo keeps its debug information, which takes no flash).
# Cache entries, as CMake would otherwise append its own -O2 or -O3.
foreach(lang C CXX ASM)
  set(CMAKE_${lang}_FLAGS_RELEASE "-Os -DNDEBUG" CACHE STRING "")
  set(CMAKE_${lang}_FLAGS_MINSIZEREL "-Os -DNDEBUG" CACHE STRING "")
  set(CMAKE_${lang}_FLAGS_RELWITHDEBINFO "-Os -g -DNDEBUG" CACHE STRING "")
  set(CMAKE_${lang}_FLAGS_DEBUG "-Os -g" CACHE STRING "")
endforeach()
set(CMAKE_EXE_LINKER_FLAGS_INIT "-Wl,--gc-sections")
