#!/usr/bin/env bash
# Builds OpenSSL 3 as static libraries for Windows with MinGW-w64, from
# Debian's own source package (Debian ships no MinGW build of it).
#
#   scripts/build-openssl-mingw.sh TARGET [CACHE]
#
# TARGET is x86_64 or i686. The result goes to CACHE/<TARGET> (include/ and
# lib/libssl.a, lib/libcrypto.a); CACHE defaults to $KESTRIX_CACHE/openssl-mingw
# or ~/.cache/kestrix/openssl-mingw. A finished build is kept and reused, and
# so is the unpacked source, so only the first run fetches and compiles.
# Prints the install folder on its last line.
#
# The source is fetched with apt-get source; the deb-src entry this needs is
# added for the fetch and removed again afterwards.
set -euo pipefail

target="${1:-}"
case "$target" in
  x86_64) configure_target=mingw64; extra=() ;;
  # The 32-bit assembler sources ask for relocations PE objects cannot carry.
  i686) configure_target=mingw; extra=(no-asm) ;;
  *) echo "usage: $0 x86_64|i686 [cache folder]" >&2; exit 2 ;;
esac
cache="${2:-${KESTRIX_CACHE:-$HOME/.cache/kestrix}/openssl-mingw}"
jobs="${JOBS:-4}"
tool_prefix="${target}-w64-mingw32-"

if ! command -v "${tool_prefix}gcc-posix" >/dev/null; then
  echo "missing ${tool_prefix}gcc-posix: run scripts/install-deps.sh windows" >&2
  exit 1
fi

install_dir="$cache/$target"
if [ -f "$install_dir/.complete" ]; then
  echo "$install_dir"
  exit 0
fi
mkdir -p "$cache"

deb_src_entry() {
  local suite
  for suite in "debian:bookworm bookworm-updates" "debian-security:bookworm-security"; do
    printf 'Types: deb-src\nURIs: http://deb.debian.org/%s\nSuites: %s\nComponents: main\n' "${suite%%:*}" "${suite#*:}"
    printf 'Signed-By: /usr/share/keyrings/debian-archive-keyring.gpg\n\n'
  done
}

# ---- the source, once ----
# The version the Linux build links is tried first; a mirror may no longer
# carry its source, so the other versions the archive lists follow, newest
# first. The version used is written to source/.complete.
source_dir="$cache/source"
if [ ! -f "$source_dir/.complete" ]; then
  if [ "$(id -u)" -ne 0 ]; then
    echo "fetching the openssl source needs root (it adds a deb-src entry for apt)" >&2
    exit 1
  fi
  list=/etc/apt/sources.list.d/kestrix-openssl-src.sources
  cleanup() {
    rm -f "$list"
    apt-get update -qq >/dev/null 2>&1 || true
  }
  trap cleanup EXIT
  deb_src_entry >"$list"
  apt-get update -qq
  installed="$(dpkg-query -W -f='${Version}' libssl-dev 2>/dev/null || true)"
  listed="$(apt-cache showsrc openssl | awk '/^Version:/ {print $2}' | sort -r -V)"
  fetch="$cache/fetch"
  rm -rf "$source_dir"
  fetched=""
  for v in $installed $listed; do
    rm -rf "$fetch"
    mkdir -p "$fetch"
    if (cd "$fetch" && apt-get source -qq "openssl=$v" >/dev/null 2>&1); then
      fetched="$v"
      break
    fi
  done
  [ -n "$fetched" ] || { echo "apt-get source openssl failed for every listed version" >&2; exit 1; }
  unpacked="$(find "$fetch" -mindepth 1 -maxdepth 1 -type d -name 'openssl-*' | head -n1)"
  [ -n "$unpacked" ] || { echo "apt-get source openssl gave no source tree" >&2; exit 1; }
  mv "$unpacked" "$source_dir"
  rm -rf "$fetch"
  echo "$fetched" >"$source_dir/.complete"
  cleanup
  trap - EXIT
fi

# ---- one out-of-tree build per target ----
# The folders OpenSSL compiles into its code are those of a Windows
# installation, not of this machine: the build is configured for a neutral
# prefix and installed into a staging folder, then moved to the cache.
build_dir="$cache/build-$target"
stage="$cache/stage-$target"
rm -rf "$build_dir" "$stage" "$install_dir"
mkdir -p "$build_dir"
cd "$build_dir"
CC="${tool_prefix}gcc-posix" AR="${tool_prefix}ar" RANLIB="${tool_prefix}ranlib" RC="${tool_prefix}windres" \
  perl "$source_dir/Configure" "$configure_target" --prefix=/openssl --libdir=lib \
  no-shared no-tests no-dso no-engine no-module no-legacy "${extra[@]}" \
  >configure.log 2>&1 || { tail -n 30 configure.log >&2; exit 1; }
make -j"$jobs" build_libs >build.log 2>&1 || { tail -n 30 build.log >&2; exit 1; }
make install_dev DESTDIR="$stage" >install.log 2>&1 || { tail -n 30 install.log >&2; exit 1; }
mv "$stage/openssl" "$install_dir"
cd "$cache"
rm -rf "$build_dir" "$stage"
cp "$source_dir/.complete" "$install_dir/.complete"
echo "$install_dir"
