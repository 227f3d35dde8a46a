#!/usr/bin/env bash
# host_build.sh BUILD_DIR HOST_SOURCE_DIR CXX [CC]
# Installs into a scratch prefix whose path holds a blank and builds the
# small hosts against it: with find_package, and with pkg-config as the
# README says (a C++20 and a C++23 host, a C11 host of the C interface). The
# pkg-config builds run without LD_LIBRARY_PATH: the Libs line carries the
# library's folder as the run path.
set -euo pipefail
build=$1 host=$2 cxx=$3 cc=${4:-cc}
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
prefix="$scratch/kestrix prefix"
cmake --install "$build" --prefix "$prefix" >/dev/null

# find_package
cmake -S "$host" -B "$scratch/cmake-host" -DCMAKE_PREFIX_PATH="$prefix" -DCMAKE_CXX_COMPILER="$cxx" >/dev/null
cmake --build "$scratch/cmake-host" >/dev/null
LD_LIBRARY_PATH="$prefix/lib:${LD_LIBRARY_PATH:-}" "$scratch/cmake-host/host"

# pkg-config, the README's line: pkg-config escapes the blank, eval reads it
libdir=$(ls -d "$prefix"/lib* | head -n 1)
export PKG_CONFIG_PATH="$libdir/pkgconfig"
if pkg-config --cflags kestrix | grep -q -- '-std='; then
    echo "kestrix.pc's Cflags name a language standard: $(pkg-config --cflags kestrix)"
    exit 1
fi
for std in c++20 c++23; do
    eval "\"$cxx\" -std=$std -o \"$scratch/pc-host-$std\" \"$host/host.cpp\" $(pkg-config --cflags --libs kestrix)"
    env -u LD_LIBRARY_PATH "$scratch/pc-host-$std"
done
eval "\"$cc\" -std=c11 -pedantic -Werror -o \"$scratch/pc-c-host\" \"$host/host.c\" $(pkg-config --cflags --libs kestrix)"
env -u LD_LIBRARY_PATH "$scratch/pc-c-host"
echo "hosts built and ran with find_package and with pkg-config (C++20, C++23, C11) from a prefix with a blank"
