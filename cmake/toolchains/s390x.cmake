# IBM Z (Debian s390x): 8-byte pointers and big-endian, so that nothing may
# depend on the host's byte order.
set(CMAKE_SYSTEM_PROCESSOR s390x)
set(ZELRDS_CROSS_TRIPLE s390x-linux-gnu)
set(ZELRDS_CROSS_QEMU qemu-s390x)
include(${CMAKE_CURRENT_LIST_DIR}/linux-gnu-cross.cmake)
