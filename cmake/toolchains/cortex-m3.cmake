# Cortex-M3 (ARMv7-M): hardware divide, no FPU; emulated as mps2-an385.
set(ZELRDS_ARM_CPU_FLAGS "-mcpu=cortex-m3 -mfloat-abi=soft")
set(ZELRDS_ARM_TARGET cortex-m3)
include(${CMAKE_CURRENT_LIST_DIR}/arm-none-eabi.cmake)
