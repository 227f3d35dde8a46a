#!/usr/bin/env bash
# Cross-builds Kestrix for Windows with MinGW-w64:
#
#   scripts/windows-build.sh TARGET [TARGETS...]
#
# TARGET is x86_64 or i686; each is configured in build-win64/ or build-win32/
# with OpenSSL built (once, cached) by scripts/build-openssl-mingw.sh, then
# the given CMake targets (all when none) are built (WINDOWS_BUILD_PREFIX
# replaces "build-win" in the folder names). JOBS sets the parallel
# jobs, CMAKE_FLAGS adds configure options. The build carries no debug
# information: with it every statically linked program is tens of megabytes,
# and linking them is much of the time. WINDOWS_OPT is the optimisation:
# -O2 by default, as the Linux build and the release zips (make
# dist-windows); make test-windows builds at -O1, with the sources of each
# library compiled as a few unity sources (WINDOWS_UNITY=ON), which takes
# about half the compile time.
set -euo pipefail
cd "$(dirname "$0")/.."
target="${1:-}"
shift || true
case "$target" in
  x86_64) bits=64 ;;
  i686) bits=32 ;;
  *) echo "usage: $0 x86_64|i686 [cmake targets...]" >&2; exit 2 ;;
esac
# (build-openssl-mingw.sh says on standard error which OpenSSL it built or
# reused, and fails when that is not the one asked for)
openssl="$(bash scripts/build-openssl-mingw.sh "$target" | tail -n1)"
openssl_debian="$(head -n1 "$openssl/.complete")"
build="${WINDOWS_BUILD_PREFIX:-build-win}$bits"
# shellcheck disable=SC2086
cmake -S . -B "$build" --toolchain "cmake/toolchain-mingw$bits.cmake" \
  -DCMAKE_BUILD_TYPE=Release -DCMAKE_CXX_FLAGS_RELEASE="${WINDOWS_OPT:--O2} -DNDEBUG" -DKESTRIX_BUILD_BENCH=OFF \
  -DKESTRIX_TEST_CXX_FLAGS="${WINDOWS_OPT:--O2}" -DCMAKE_UNITY_BUILD="${WINDOWS_UNITY:-OFF}" \
  -DCMAKE_UNITY_BUILD_BATCH_SIZE=15 \
  -DOPENSSL_USE_STATIC_LIBS=TRUE -DOPENSSL_ROOT_DIR="$openssl" -DOPENSSL_INCLUDE_DIR="$openssl/include" \
  -DOPENSSL_CRYPTO_LIBRARY="$openssl/lib/libcrypto.a" -DOPENSSL_SSL_LIBRARY="$openssl/lib/libssl.a" \
  -DLIB_EAY="$openssl/lib/libcrypto.a" -DSSL_EAY="$openssl/lib/libssl.a" \
  -DKESTRIX_OPENSSL_DEBIAN_VERSION="$openssl_debian" \
  -DKESTRIX_OPENSSL_REQUESTED="${KESTRIX_OPENSSL_VERSION:-$(dpkg-query -W -f='${Version}' libssl-dev)}" \
  ${CMAKE_FLAGS:-} >/dev/null
if [ $# -gt 0 ]; then
  cmake --build "$build" -j"${JOBS:-4}" --target "$@"
else
  cmake --build "$build" -j"${JOBS:-4}"
fi

# The build folder's Wine prefix is made here, once, and Wine left to finish
# with it: test programs started side by side on a prefix still being made
# can wait for each other until they time out.
prefix="$PWD/$build/wine-prefix"
if [ ! -f "$prefix/system.reg" ]; then
  if [ "$bits" = 64 ]; then wine=/usr/lib/wine/wine64; else wine=/usr/lib/wine/wine; fi
  WINEDEBUG=-all WINEARCH="win$bits" WINEPREFIX="$prefix" "$wine" wineboot -i >/dev/null 2>&1 || true
  WINEPREFIX="$prefix" wineserver -w || true
fi
