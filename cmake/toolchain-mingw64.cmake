# Cross-builds Kestrix for Windows (x86_64) with Debian's MinGW-w64 compilers;
# the tests run under wine64 (see mingw-common.cmake).
set(CMAKE_SYSTEM_PROCESSOR x86_64)
set(KESTRIX_MINGW_TRIPLE x86_64-w64-mingw32)
set(KESTRIX_WINE_PROGRAM wine64)
set(KESTRIX_WINE_ARCH win64)
include(${CMAKE_CURRENT_LIST_DIR}/mingw-common.cmake)
