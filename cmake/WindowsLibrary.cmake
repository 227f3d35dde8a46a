# What the Windows DLL carries beside its code, and the package a Windows
# developer unzips (make dist-windows zips it; the Windows tests use it as
# it is):
#   - a version resource (windres), naming the OpenSSL linked in;
#   - kestrix.def, the DLL's export table as the linker wrote it;
#   - kestrix.lib, an import library for Microsoft's linker (and lld-link),
#     made from kestrix.def with llvm-dlltool, beside the MinGW one
#     (libkestrix.dll.a).

enable_language(RC)
if(CMAKE_SIZEOF_VOID_P EQUAL 8)
  set(KESTRIX_WINDOWS_ARCH x86_64)
  set(KESTRIX_DLLTOOL_MACHINE i386:x86-64)
else()
  set(KESTRIX_WINDOWS_ARCH i686)
  set(KESTRIX_DLLTOOL_MACHINE i386)
endif()

# The Debian version of the OpenSSL source built for the DLL
# (scripts/build-openssl-mingw.sh; scripts/windows-build.sh passes it).
set(KESTRIX_OPENSSL_DEBIAN_VERSION "" CACHE STRING "Debian version of the OpenSSL source the DLL links")
set(KESTRIX_OPENSSL_TEXT "OpenSSL ${OPENSSL_VERSION}")

configure_file(${PROJECT_SOURCE_DIR}/cmake/kestrix.rc.in ${PROJECT_BINARY_DIR}/kestrix.rc @ONLY)
target_sources(kestrix PRIVATE ${PROJECT_BINARY_DIR}/kestrix.rc)

set(KESTRIX_DEF_FILE ${PROJECT_BINARY_DIR}/kestrix.def)
set(KESTRIX_MSVC_IMPLIB ${PROJECT_BINARY_DIR}/kestrix.lib)
target_link_options(kestrix PRIVATE -Wl,--output-def,${KESTRIX_DEF_FILE})
find_program(KESTRIX_DLLTOOL llvm-dlltool REQUIRED)
add_custom_command(TARGET kestrix POST_BUILD
  COMMAND ${KESTRIX_DLLTOOL} -m ${KESTRIX_DLLTOOL_MACHINE} -d ${KESTRIX_DEF_FILE} -D libkestrix.dll
          -l ${KESTRIX_MSVC_IMPLIB}
  BYPRODUCTS ${KESTRIX_MSVC_IMPLIB}
  COMMENT "kestrix.lib for Microsoft's linker"
  VERBATIM)
