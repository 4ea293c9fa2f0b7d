# Cross-build for 64-bit Windows with MinGW-w64 (Debian g++-mingw-w64-x86-64):
#   cmake -S . -B build-windows -DCMAKE_TOOLCHAIN_FILE=cmake/mingw-w64-x86_64.cmake
# The posix flavour of the compiler is the one whose C++ library has std::mutex
# and std::thread; the runtime is linked statically, so Velvora.dll needs no
# MinGW DLL beside it.
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)

set(VELVORA_MINGW_PREFIX x86_64-w64-mingw32)
set(CMAKE_C_COMPILER ${VELVORA_MINGW_PREFIX}-gcc-posix)
set(CMAKE_CXX_COMPILER ${VELVORA_MINGW_PREFIX}-g++-posix)
set(CMAKE_ASM_COMPILER ${VELVORA_MINGW_PREFIX}-gcc-posix)
set(CMAKE_RC_COMPILER ${VELVORA_MINGW_PREFIX}-windres)

set(CMAKE_FIND_ROOT_PATH /usr/${VELVORA_MINGW_PREFIX})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

# Windows programs the build makes are run under Wine (tests).
set(CMAKE_CROSSCOMPILING_EMULATOR wine)
