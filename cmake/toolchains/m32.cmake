# 32-bit x86 on a 64-bit x86 Debian host: 4-byte pointers, so that the
# records take their 32-bit layout, with the test programs run natively.
# The 32-bit runtime comes from lib32stdc++ and libc6-dev-i386.
set(CMAKE_C_FLAGS_INIT -m32)
set(CMAKE_CXX_FLAGS_INIT -m32)
set(CMAKE_EXE_LINKER_FLAGS_INIT -m32)
set(CMAKE_SHARED_LINKER_FLAGS_INIT -m32)
set(CMAKE_MODULE_LINKER_FLAGS_INIT -m32)

# Without gcc-multilib (which conflicts with Debian's cross compilers) the
# <asm/...> link that multilib provides is missing; the x86 kernel headers
# serve both word sizes. The toolchain file is read again for each compiler
# check, in its own binary folder: each gets the link.
if(EXISTS /usr/include/x86_64-linux-gnu/asm AND NOT EXISTS /usr/include/asm)
  set(ZELRDS_M32_INCLUDE ${CMAKE_BINARY_DIR}/m32-include)
  if(NOT EXISTS ${ZELRDS_M32_INCLUDE}/asm)
    file(MAKE_DIRECTORY ${ZELRDS_M32_INCLUDE})
    file(CREATE_LINK /usr/include/x86_64-linux-gnu/asm ${ZELRDS_M32_INCLUDE}/asm SYMBOLIC)
  endif()
  string(APPEND CMAKE_C_FLAGS_INIT " -isystem ${ZELRDS_M32_INCLUDE}")
  string(APPEND CMAKE_CXX_FLAGS_INIT " -isystem ${ZELRDS_M32_INCLUDE}")
endif()
