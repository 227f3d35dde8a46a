#!/usr/bin/env bash
# Packs the Windows release of one target as a zip:
#
#   scripts/windows-dist.sh x86_64|i686
#
# dist/kestrix-<version>-windows-<target>.zip holds the package folder the
# build lays out (scripts/windows-package.sh says what is in it). Prints the
# OpenSSL version the DLL embeds and the zip's name.
set -euo pipefail
cd "$(dirname "$0")/.."
target="${1:-}"
case "$target" in
  x86_64) bits=64 ;;
  i686) bits=32 ;;
  *) echo "usage: $0 x86_64|i686" >&2; exit 2 ;;
esac
bash scripts/windows-build.sh "$target" kestrix-windows-package
build="${WINDOWS_BUILD_PREFIX:-build-win}$bits"
stage="$(find "$build/package" -mindepth 1 -maxdepth 1 -type d -name "kestrix-*-windows-$target")"
name="$(basename "$stage")"
sed -n 's/^  \(OpenSSL .*\), built from \(.*\)$/'"$name"': \1, from \2/p' "$stage/README.txt"
mkdir -p dist
rm -f "dist/$name.zip"
(cd "$(dirname "$stage")" && zip -qr -X "$OLDPWD/dist/$name.zip" "$name")
echo "dist/$name.zip"
