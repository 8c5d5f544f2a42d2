# 64-bit ARM (Debian arm64): 8-byte pointers, little-endian, strict about
# nothing the x86 build would hide, and a second 64-bit ABI.
set(CMAKE_SYSTEM_PROCESSOR aarch64)
set(ZELRDS_CROSS_TRIPLE aarch64-linux-gnu)
set(ZELRDS_CROSS_QEMU qemu-aarch64)
include(${CMAKE_CURRENT_LIST_DIR}/linux-gnu-cross.cmake)
