# Cortex-M4F (ARMv7E-M with the single-precision FPU, hard-float ABI);
# emulated as mps2-an386. The library uses no floating point, but a device's
# firmware built for the FPU links against it.
set(ZELRDS_ARM_CPU_FLAGS "-mcpu=cortex-m4 -mfpu=fpv4-sp-d16 -mfloat-abi=hard")
set(ZELRDS_ARM_TARGET cortex-m4f)
include(${CMAKE_CURRENT_LIST_DIR}/arm-none-eabi.cmake)
