# Cross-builds Kestrix for Windows (x86_64) with Debian's MinGW-w64 compilers.
# The POSIX-threads flavour of the compilers is used: it carries std::thread
# and std::mutex. Tests run under Wine through the cross-compiling emulator.
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)
set(KESTRIX_MINGW_TRIPLE x86_64-w64-mingw32)
include(${CMAKE_CURRENT_LIST_DIR}/mingw-common.cmake)
find_program(KESTRIX_WINE NAMES wine64 PATHS /usr/lib/wine REQUIRED)
# Each build folder runs its programs in a Wine prefix of its own, quietly.
set(CMAKE_CROSSCOMPILING_EMULATOR /usr/bin/env WINEDEBUG=-all WINEARCH=win64
    WINEPREFIX=${CMAKE_BINARY_DIR}/wine-prefix ${KESTRIX_WINE})
