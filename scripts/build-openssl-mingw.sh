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

# Only what the engine, the simulator and the tests use: static libraries,
# TLS 1.2 and 1.3 over TCP, EC and RSA keys, AES-GCM and ChaCha20-Poly1305,
# SHA-2, X.509. Everything else is left out, which roughly halves the build.
# (OpenSSL 3.0 has no no-apps or no-docs: build_libs and install_dev below
# leave the programs and the manuals out instead.)
options=(no-shared no-tests no-dso no-engine no-module no-legacy no-autoload-config
  no-comp no-ssl3 no-dtls no-srtp no-sctp no-psk no-srp no-ssl-trace no-ui-console
  no-ct no-ocsp no-cms no-ts no-cmp no-rfc3779 no-capieng
  no-idea no-camellia no-seed no-bf no-cast no-rc2 no-rc4 no-rc5 no-md4 no-mdc2 no-whirlpool no-rmd160
  no-des no-aria no-sm2 no-sm3 no-sm4 no-siphash no-scrypt no-gost no-ec2m no-dsa no-ocb)
# Compiled at -O1 (OpenSSL's own default is -O3): about a third less compile
# time, and the engine's traffic is short text lines, where the handshake's
# and the ciphers' speed at -O1 is far from mattering (the x86_64 build keeps
# its assembler AES, SHA and GHASH).
cflags=(-O1)
# The stamp names the source version and the options: a build made with
# other options is made again.
stamp="$target ${options[*]} ${cflags[*]}"

install_dir="$cache/$target"
built() { [ -f "$install_dir/.complete" ] && [ "$(tail -n +2 "$install_dir/.complete")" = "$stamp" ]; }
built && { echo "$install_dir"; exit 0; }
# One build of a target at a time in a cache (two checkouts may share it):
# whoever comes second waits and then finds the build made.
mkdir -p "$cache"
exec 8>"$cache/.lock-$target"
flock 8
built && { echo "$install_dir"; exit 0; }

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
# Both targets may be built at once: one fetches the source, the other
# waits for it on the lock.
source_dir="$cache/source"
exec 9>"$cache/.source-lock"
flock 9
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
  # apt's lists may be locked a while by another apt run
  for try in $(seq 60); do
    apt-get update -qq && break
    [ "$try" -lt 60 ] || exit 1
    sleep 5
  done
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
flock -u 9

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
  "${options[@]}" "${extra[@]}" "${cflags[@]}" \
  >configure.log 2>&1 || { tail -n 30 configure.log >&2; exit 1; }
make -j"$jobs" build_libs >build.log 2>&1 || { tail -n 30 build.log >&2; exit 1; }
make install_dev DESTDIR="$stage" >install.log 2>&1 || { tail -n 30 install.log >&2; exit 1; }
mv "$stage/openssl" "$install_dir"
cd "$cache"
rm -rf "$build_dir" "$stage"
{ cat "$source_dir/.complete"; echo "$stamp"; } >"$install_dir/.complete"
echo "$install_dir"
