# Cross-compiling quendrel.exe for 64-bit Windows with Debian's MinGW-w64
# (apt-get install g++-mingw-w64-x86-64):
#   cmake -S . -B build-windows -DCMAKE_TOOLCHAIN_FILE=cmake/mingw-w64-x86_64.cmake
#   cmake --build build-windows
# The posix-threads flavour of the compiler is the one whose C++ library has
# the complete <thread>/<mutex>/<chrono>; the executable is linked statically,
# so it needs no MinGW runtime DLLs beside it. Tests and benchmarks are off in
# this build (there is no GoogleTest for the target); the protocol tests run
# natively and drive the .exe under wine.

set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)

set(QUENDREL_MINGW_PREFIX x86_64-w64-mingw32)
find_program(QUENDREL_MINGW_CXX NAMES ${QUENDREL_MINGW_PREFIX}-g++-posix ${QUENDREL_MINGW_PREFIX}-g++)
if(NOT QUENDREL_MINGW_CXX)
  message(FATAL_ERROR "MinGW-w64 C++ compiler not found (apt-get install g++-mingw-w64-x86-64)")
endif()
set(CMAKE_CXX_COMPILER ${QUENDREL_MINGW_CXX})
find_program(CMAKE_RC_COMPILER NAMES ${QUENDREL_MINGW_PREFIX}-windres)

set(CMAKE_FIND_ROOT_PATH /usr/${QUENDREL_MINGW_PREFIX})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)
