# Cross-compiling the engine for 64-bit ARM Linux with Debian's cross compiler
# (apt-get install g++-aarch64-linux-gnu), run on x86-64 under qemu-user
# (apt-get install qemu-user):
#   cmake -S . -B build-aarch64 -DCMAKE_TOOLCHAIN_FILE=cmake/aarch64-linux-gnu.cmake
#   cmake --build build-aarch64
#   qemu-aarch64 -L /usr/aarch64-linux-gnu build-aarch64/quendrel bench
# Only the portable code paths are compiled: the x86 extensions are known
# through the compiler's macros, which this target does not define.

set(CMAKE_SYSTEM_NAME Linux)
set(CMAKE_SYSTEM_PROCESSOR aarch64)

find_program(QUENDREL_AARCH64_CXX NAMES aarch64-linux-gnu-g++)
if(NOT QUENDREL_AARCH64_CXX)
  message(FATAL_ERROR "aarch64 C++ compiler not found (apt-get install g++-aarch64-linux-gnu)")
endif()
set(CMAKE_CXX_COMPILER ${QUENDREL_AARCH64_CXX})
set(CMAKE_CROSSCOMPILING_EMULATOR qemu-aarch64 -L /usr/aarch64-linux-gnu)

set(CMAKE_FIND_ROOT_PATH /usr/aarch64-linux-gnu)
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)
