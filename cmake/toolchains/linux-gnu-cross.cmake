# Shared part of the cross toolchains: a Debian cross compiler named after
# its triple, its libraries under /usr/<triple>, and qemu-user running the
# test programs (ctest and test discovery go through the emulator).
# REQUIRES: ZELRDS_CROSS_TRIPLE, ZELRDS_CROSS_QEMU and CMAKE_SYSTEM_PROCESSOR
# set by the including toolchain file.
set(CMAKE_SYSTEM_NAME Linux)
set(CMAKE_C_COMPILER ${ZELRDS_CROSS_TRIPLE}-gcc)
set(CMAKE_CXX_COMPILER ${ZELRDS_CROSS_TRIPLE}-g++)
set(CMAKE_FIND_ROOT_PATH /usr/${ZELRDS_CROSS_TRIPLE})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)
set(CMAKE_CROSSCOMPILING_EMULATOR ${ZELRDS_CROSS_QEMU} -L /usr/${ZELRDS_CROSS_TRIPLE})
