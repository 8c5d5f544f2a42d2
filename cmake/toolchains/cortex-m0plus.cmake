# Cortex-M0+ (ARMv6-M): the smallest target, no divide instruction; the same
# instruction set as the Cortex-M0 of the emulated micro:bit.
set(ZELRDS_ARM_CPU_FLAGS "-mcpu=cortex-m0plus -mfloat-abi=soft")
set(ZELRDS_ARM_TARGET cortex-m0plus)
include(${CMAKE_CURRENT_LIST_DIR}/arm-none-eabi.cmake)
