#!/usr/bin/env bash
# Lays out the Windows package of one target in a folder (make dist-windows
# zips it; the Windows tests build hosts against it alone):
#
#   scripts/windows-package.sh x86_64|i686 DLL LOGCAT_EXE FOLDER OPENSSL_TEXT OPENSSL_DEBIAN_VERSION
#
#   bin/libkestrix.dll        the engine (the MinGW runtime and OpenSSL linked in)
#   bin/kestrix-logcat.exe    the log reader
#   lib/kestrix.lib           import library for Microsoft's linker (and lld-link)
#   lib/libkestrix.dll.a      import library for MinGW-w64 linkers
#   lib/kestrix.def           the DLL's export table
#   lib/cmake/Kestrix/        the CMake package (find_package(Kestrix))
#   include/                  every public header
#   example/                  a C host, with its CMakeLists.txt
#   README.txt                with the version of the OpenSSL inside
#
# The DLL's folder holds kestrix.def, kestrix.lib and libkestrix.dll.a too
# (the build makes them beside it).
set -euo pipefail
src="$(cd "$(dirname "$0")/.." && pwd)"
[ $# -eq 6 ] || { echo "usage: $0 x86_64|i686 DLL LOGCAT_EXE FOLDER OPENSSL_TEXT OPENSSL_DEBIAN_VERSION" >&2; exit 2; }
target="$1" dll="$2" logcat="$3" out="$4" openssl_text="$5" openssl_debian="${6:-unknown}"
built="$(dirname "$dll")"
version="$(sed -n 's/^#define KESTRIX_VERSION_STRING "\(.*\)"/\1/p' "$src/include/kestrix/Version.h")"
rm -rf "$out"
mkdir -p "$out/bin" "$out/lib/cmake/Kestrix" "$out/include" "$out/example"
"$target-w64-mingw32-strip" -o "$out/bin/libkestrix.dll" "$dll"
"$target-w64-mingw32-strip" -o "$out/bin/kestrix-logcat.exe" "$logcat"
cp "$built/kestrix.lib" "$built/libkestrix.dll.a" "$built/kestrix.def" "$out/lib/"
cp -R "$src/include/." "$out/include/"
# the C example that the native build runs against the simulator, under the package's name for it
cp "$src/examples/c_limit_order.c" "$out/example/first_order.c"
cp "$src/dist/windows/example/CMakeLists.txt" "$out/example/"
sed -e "s/@VERSION@/$version/g" "$src/dist/windows/KestrixConfigVersion.cmake" \
  >"$out/lib/cmake/Kestrix/KestrixConfigVersion.cmake"
sed -e "s/@TARGET@/$target/g" "$src/dist/windows/KestrixConfig.cmake" >"$out/lib/cmake/Kestrix/KestrixConfig.cmake"
sed -e "s/@VERSION@/$version/g" -e "s/@TARGET@/$target/g" -e "s/@OPENSSL@/$openssl_text/g" \
  -e "s/@OPENSSL_DEBIAN@/$openssl_debian/g" "$src/dist/windows/README.txt" >"$out/README.txt"
