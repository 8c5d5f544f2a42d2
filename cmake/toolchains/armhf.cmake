# 32-bit ARM, hard float (Debian armhf): 4-byte pointers, the layout the
# host records are specified for; little-endian.
set(CMAKE_SYSTEM_PROCESSOR arm)
set(ZELRDS_CROSS_TRIPLE arm-linux-gnueabihf)
set(ZELRDS_CROSS_QEMU qemu-arm)
include(${CMAKE_CURRENT_LIST_DIR}/linux-gnu-cross.cmake)
