# What both MinGW-w64 toolchain files share. They set KESTRIX_MINGW_TRIPLE,
# KESTRIX_WINE_PROGRAM and KESTRIX_WINE_ARCH first.
#
# The POSIX-threads flavour of the compilers is used: it carries std::thread
# and std::mutex.
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_C_COMPILER ${KESTRIX_MINGW_TRIPLE}-gcc-posix)
set(CMAKE_CXX_COMPILER ${KESTRIX_MINGW_TRIPLE}-g++-posix)
set(CMAKE_RC_COMPILER ${KESTRIX_MINGW_TRIPLE}-windres)
set(CMAKE_FIND_ROOT_PATH /usr/${KESTRIX_MINGW_TRIPLE})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

# The MinGW runtime (libgcc, libstdc++, winpthread) is linked statically into
# every DLL and program, so a host needs no MinGW DLL beside libkestrix.dll.
set(CMAKE_EXE_LINKER_FLAGS_INIT "-static")
set(CMAKE_SHARED_LINKER_FLAGS_INIT "-static")
set(CMAKE_MODULE_LINKER_FLAGS_INIT "-static")

# Programs built here run under Wine (CMake's cross-compiling emulator: the
# tests, and the test discovery), each build folder in a Wine prefix of its
# own, quietly.
find_program(KESTRIX_WINE NAMES ${KESTRIX_WINE_PROGRAM} PATHS /usr/lib/wine REQUIRED)
set(CMAKE_CROSSCOMPILING_EMULATOR /usr/bin/env WINEDEBUG=-all WINEARCH=${KESTRIX_WINE_ARCH}
    WINEPREFIX=${CMAKE_BINARY_DIR}/wine-prefix ${KESTRIX_WINE})
