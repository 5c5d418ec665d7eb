# Cross build for 64-bit Arm Linux with Debian's cross toolchain
# (g++-aarch64-linux-gnu), whose libraries lie under /usr/aarch64-linux-gnu.
# The tests run under qemu-user (qemu-aarch64), which takes the target's
# loader and libraries from there.
set(CMAKE_SYSTEM_NAME Linux)
set(CMAKE_SYSTEM_PROCESSOR aarch64)

set(INISTORE_TARGET_TRIPLE aarch64-linux-gnu)
set(CMAKE_C_COMPILER ${INISTORE_TARGET_TRIPLE}-gcc)
set(CMAKE_CXX_COMPILER ${INISTORE_TARGET_TRIPLE}-g++)

set(CMAKE_FIND_ROOT_PATH /usr/${INISTORE_TARGET_TRIPLE})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

find_program(INISTORE_QEMU qemu-aarch64)
if(INISTORE_QEMU)
  set(CMAKE_CROSSCOMPILING_EMULATOR "${INISTORE_QEMU};-L;/usr/${INISTORE_TARGET_TRIPLE}")
endif()
