#!/usr/bin/env bash
# Packs the Windows release of one target as a zip:
#
#   scripts/windows-dist.sh x86_64|i686
#
# dist/kestrix-<version>-windows-<target>.zip holds bin/libkestrix.dll (the
# MinGW runtime and OpenSSL linked in), bin/kestrix-logcat.exe,
# lib/libkestrix.dll.a (the import library), include/ (every public header)
# and README.txt.
set -euo pipefail
cd "$(dirname "$0")/.."
target="${1:-}"
case "$target" in
  x86_64) bits=64 ;;
  i686) bits=32 ;;
  *) echo "usage: $0 x86_64|i686" >&2; exit 2 ;;
esac
bash scripts/windows-build.sh "$target" kestrix kestrix-logcat
version="$(sed -n 's/^#define KESTRIX_VERSION_STRING "\(.*\)"/\1/p' include/kestrix/Version.h)"
name="kestrix-$version-windows-$target"
build="${WINDOWS_BUILD_PREFIX:-build-win}$bits"
stage="$build/dist/$name"
rm -rf "$stage"
mkdir -p "$stage/bin" "$stage/lib" "$stage/include"
"$target-w64-mingw32-strip" -o "$stage/bin/libkestrix.dll" "$build/libkestrix.dll"
"$target-w64-mingw32-strip" -o "$stage/bin/kestrix-logcat.exe" "$build/tools/logcat/kestrix-logcat.exe"
cp "$build/libkestrix.dll.a" "$stage/lib/"
cp -R include/. "$stage/include/"
sed -e "s/@VERSION@/$version/g" -e "s/@TARGET@/$target/g" dist/windows/README.txt >"$stage/README.txt"
mkdir -p dist
rm -f "dist/$name.zip"
(cd "$(dirname "$stage")" && zip -qr -X "$OLDPWD/dist/$name.zip" "$name")
echo "dist/$name.zip"
