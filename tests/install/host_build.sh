#!/usr/bin/env bash
# host_build.sh BUILD_DIR HOST_SOURCE_DIR CXX
set -euo pipefail
build=$1 host=$2 cxx=$3
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
cmake --install "$build" --prefix "$scratch/prefix" >/dev/null

# find_package
cmake -S "$host" -B "$scratch/cmake-host" -DCMAKE_PREFIX_PATH="$scratch/prefix" -DCMAKE_CXX_COMPILER="$cxx" >/dev/null
cmake --build "$scratch/cmake-host" >/dev/null
LD_LIBRARY_PATH="$scratch/prefix/lib:${LD_LIBRARY_PATH:-}" "$scratch/cmake-host/host"

# pkg-config
libdir=$(ls -d "$scratch"/prefix/lib* | head -n 1)
export PKG_CONFIG_PATH="$libdir/pkgconfig"
"$cxx" -o "$scratch/pc-host" "$host/host.cpp" $(pkg-config --cflags --libs kestrix)
LD_LIBRARY_PATH="$libdir:${LD_LIBRARY_PATH:-}" "$scratch/pc-host"
echo "host built and ran with find_package and with pkg-config"
