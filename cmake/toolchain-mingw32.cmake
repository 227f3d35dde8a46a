# Cross-builds Kestrix for Windows (i686) with Debian's MinGW-w64 compilers;
# the tests run under wine (see mingw-common.cmake).
set(CMAKE_SYSTEM_PROCESSOR i686)
set(KESTRIX_MINGW_TRIPLE i686-w64-mingw32)
set(KESTRIX_WINE_PROGRAM wine)
set(KESTRIX_WINE_ARCH win32)
include(${CMAKE_CURRENT_LIST_DIR}/mingw-common.cmake)
