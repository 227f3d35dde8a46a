# The CMake package of Kestrix for Windows (@TARGET@), for
#   find_package(Kestrix 0.2 REQUIRED)   # with CMAKE_PREFIX_PATH or Kestrix_DIR on this package
#   target_link_libraries(host PRIVATE Kestrix::kestrix)
# Kestrix::kestrix is the DLL with its headers. Microsoft's compilers (and
# clang-cl) link lib/kestrix.lib, MinGW-w64 lib/libkestrix.dll.a. Copy the
# DLL ($<TARGET_FILE:Kestrix::kestrix>) beside the program, or put bin\ on
# PATH. C and C++ hosts of other toolchains than MinGW-w64 GCC use only the C
# interface (kestrix/kestrix_c.h), see README.txt.
get_filename_component(_kestrix_root "${CMAKE_CURRENT_LIST_DIR}/../../.." ABSOLUTE)

if(NOT CMAKE_SIZEOF_VOID_P STREQUAL "")
  if("@TARGET@" STREQUAL "x86_64" AND NOT CMAKE_SIZEOF_VOID_P EQUAL 8 OR
     "@TARGET@" STREQUAL "i686" AND NOT CMAKE_SIZEOF_VOID_P EQUAL 4)
    set(Kestrix_FOUND FALSE)
    set(Kestrix_NOT_FOUND_MESSAGE
      "this Kestrix package is for @TARGET@ programs; the project builds for ${CMAKE_SIZEOF_VOID_P}-byte pointers")
    return()
  endif()
endif()

if(NOT TARGET Kestrix::kestrix)
  add_library(Kestrix::kestrix SHARED IMPORTED)
  if(MSVC OR CMAKE_C_SIMULATE_ID STREQUAL "MSVC" OR CMAKE_CXX_SIMULATE_ID STREQUAL "MSVC")
    set(_kestrix_implib "${_kestrix_root}/lib/kestrix.lib")
  else()
    set(_kestrix_implib "${_kestrix_root}/lib/libkestrix.dll.a")
  endif()
  set_target_properties(Kestrix::kestrix PROPERTIES
    IMPORTED_LOCATION "${_kestrix_root}/bin/libkestrix.dll"
    IMPORTED_IMPLIB "${_kestrix_implib}"
    INTERFACE_INCLUDE_DIRECTORIES "${_kestrix_root}/include")
  unset(_kestrix_implib)
endif()
unset(_kestrix_root)
