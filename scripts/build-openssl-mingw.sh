#!/usr/bin/env bash
# Builds OpenSSL 3 as static libraries for Windows with MinGW-w64, from
# Debian's own source package (Debian ships no MinGW build of it).
#
#   scripts/build-openssl-mingw.sh TARGET [CACHE]
#
# TARGET is x86_64 or i686. The result goes to CACHE/<VERSION>/<TARGET>
# (include/, lib/libssl.a, lib/libcrypto.a, and .complete, whose first line
# is the Debian version of the source it was built from); CACHE defaults to $KESTRIX_CACHE/openssl-mingw
# or ~/.cache/kestrix/openssl-mingw. A finished build is kept and reused, and
# so is the unpacked source, so only the first run fetches and compiles.
# Prints the install folder on its last line, and the version it holds on
# standard error.
#
# The version built is the one of the libssl-dev installed here (the one the
# Linux build links), or KESTRIX_OPENSSL_VERSION when set. When the archive no
# longer carries that version's source, the build fails and says so; only with
# KESTRIX_OPENSSL_ANY_VERSION=1 does it take the newest version the archive
# lists instead, and then it says which, loudly.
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

requested="${KESTRIX_OPENSSL_VERSION:-$(dpkg-query -W -f='${Version}' libssl-dev 2>/dev/null || true)}"
if [ -z "$requested" ]; then
  echo "build-openssl-mingw: libssl-dev is not installed, so no OpenSSL version is asked for:" >&2
  echo "  install it (scripts/install-deps.sh) or set KESTRIX_OPENSSL_VERSION" >&2
  exit 1
fi
any_version="${KESTRIX_OPENSSL_ANY_VERSION:-0}"

# Each version's build of a target has a folder of its own, so checkouts
# asking for different versions share the cache without undoing each other.
install_for() { echo "$cache/$1/$target"; }
# A build is reused when it was made with these options.
built_in() { [ -f "$1/.complete" ] && [ "$(tail -n +2 "$1/.complete")" = "$stamp" ]; }
# The folder of a finished build that will do, or nothing: the version asked
# for, or with any version allowed the newest built.
find_built() {
  local v
  built_in "$(install_for "$requested")" && { install_for "$requested"; return; }
  [ "$any_version" = 1 ] || return 0
  for v in $(find "$cache" -mindepth 3 -maxdepth 3 -path "*/$target/.complete" 2>/dev/null |
    awk -F/ '{print $(NF-2)}' | sort -r -V); do
    built_in "$(install_for "$v")" && { install_for "$v"; return; }
  done
}
# The version text the built headers carry ("OpenSSL 3.0.22 27 Jan 2026").
openssl_text() {
  sed -n 's/^# *define OPENSSL_VERSION_TEXT *"\(.*\)"/\1/p' "$1/include/openssl/opensslv.h"
}
# Says what the build holds on standard error (the caller keeps the last
# line of standard output), then prints its folder.
finish() {
  local have
  have="$(head -n1 "$1/.complete")"
  echo "OpenSSL for $target: $(openssl_text "$1") from Debian openssl $have ($(cat "$1/SOURCE" 2>/dev/null))" >&2
  if [ "$have" != "$requested" ]; then
    echo "WARNING: OpenSSL for $target is Debian openssl $have, NOT the $requested asked for" >&2
    echo "WARNING: (KESTRIX_OPENSSL_ANY_VERSION=1 allowed another version)" >&2
  fi
  echo "$1"
  exit 0
}
found="$(find_built)"
[ -z "$found" ] || finish "$found"
# One build of a target at a time in a cache (two checkouts may share it):
# whoever comes second waits and then finds the build made.
mkdir -p "$cache"
exec 8>"$cache/.lock-$target"
flock 8
found="$(find_built)"
[ -z "$found" ] || finish "$found"

deb_src_entry() {
  local suite
  for suite in "debian:bookworm bookworm-updates" "debian-security:bookworm-security"; do
    printf 'Types: deb-src\nURIs: http://deb.debian.org/%s\nSuites: %s\nComponents: main\n' "${suite%%:*}" "${suite#*:}"
    printf 'Signed-By: /usr/share/keyrings/debian-archive-keyring.gpg\n\n'
  done
}

# ---- the source, once per version ----
# Only the version asked for is fetched; with KESTRIX_OPENSSL_ANY_VERSION=1,
# the newest the archive lists when that one is gone. Each version's source
# has a folder of its own (source-<version>), with the version in .complete.
# Both targets may be built at once: one fetches the source, the other
# waits for it on the lock.
source_for() { echo "$cache/source-$1"; }
exec 9>"$cache/.source-lock"
flock 9
version=""
[ -f "$(source_for "$requested")/.complete" ] && version="$requested"
if [ -z "$version" ]; then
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
  candidates="$requested"
  if [ "$any_version" = 1 ]; then
    candidates="$requested $(apt-cache showsrc openssl | awk '/^Version:/ {print $2}' | sort -r -V)"
  fi
  fetch="$cache/fetch"
  for v in $candidates; do
    rm -rf "$fetch"
    mkdir -p "$fetch"
    if (cd "$fetch" && apt-get source -q "openssl=$v" >"$cache/fetch-$target.log" 2>&1); then
      version="$v"
      kind="Debian source package"
      break
    fi
    echo "apt-get source openssl=$v failed:" >&2
    grep -E '^(E|Err):' "$cache/fetch-$target.log" >&2 || tail -n 5 "$cache/fetch-$target.log" >&2
    # A mirror may have lost the packaging (.dsc, debian.tar.xz) of a version
    # but still carry its upstream tarball, which apt has checked against the
    # archive's signed index: the same upstream release, built without
    # Debian's patches (build settings and documentation; the code's fixes
    # come with upstream's releases).
    orig="$fetch/openssl_${v%-*}.orig.tar.gz"
    if [ -s "$orig" ] && tar -xzf "$orig" -C "$fetch" 2>/dev/null; then
      version="$v"
      kind="upstream tarball openssl_${v%-*}.orig.tar.gz of Debian's source, without Debian's patches"
      echo "the archive has no packaging for openssl $v: building its upstream tarball" >&2
      break
    fi
  done
  if [ -z "$version" ]; then
    echo "build-openssl-mingw: the source of openssl $requested (the version asked for) cannot be fetched." >&2
    echo "  Upgrade libssl-dev to a version the archive carries (apt-get install libssl-dev), set" >&2
    echo "  KESTRIX_OPENSSL_VERSION to one it carries (apt-cache showsrc openssl), or set" >&2
    echo "  KESTRIX_OPENSSL_ANY_VERSION=1 to take the newest it lists." >&2
    exit 1
  fi
  unpacked="$(find "$fetch" -mindepth 1 -maxdepth 1 -type d -name 'openssl-*' | head -n1)"
  [ -n "$unpacked" ] || { echo "apt-get source openssl gave no source tree" >&2; exit 1; }
  rm -rf "$(source_for "$version")"
  mv "$unpacked" "$(source_for "$version")"
  rm -rf "$fetch" "$cache/fetch-$target.log"
  echo "$kind" >"$(source_for "$version")/SOURCE"
  echo "$version" >"$(source_for "$version")/.complete"
  cleanup
  trap - EXIT
fi
source_dir="$(source_for "$version")"
install_dir="$(install_for "$version")"
flock -u 9

# ---- one out-of-tree build per target ----
# The folders OpenSSL compiles into its code are those of a Windows
# installation, not of this machine: the build is configured for a neutral
# prefix and installed into a staging folder, then moved to the cache.
build_dir="$cache/build-$version-$target"
stage="$cache/stage-$version-$target"
rm -rf "$build_dir" "$stage" "$install_dir"
mkdir -p "$build_dir"
cd "$build_dir"
CC="${tool_prefix}gcc-posix" AR="${tool_prefix}ar" RANLIB="${tool_prefix}ranlib" RC="${tool_prefix}windres" \
  perl "$source_dir/Configure" "$configure_target" --prefix=/openssl --libdir=lib \
  "${options[@]}" "${extra[@]}" "${cflags[@]}" \
  >configure.log 2>&1 || { tail -n 30 configure.log >&2; exit 1; }
make -j"$jobs" build_libs >build.log 2>&1 || { tail -n 30 build.log >&2; exit 1; }
make install_dev DESTDIR="$stage" >install.log 2>&1 || { tail -n 30 install.log >&2; exit 1; }
mkdir -p "$(dirname "$install_dir")"
mv "$stage/openssl" "$install_dir"
cd "$cache"
rm -rf "$build_dir" "$stage"
cp "$source_dir/SOURCE" "$install_dir/SOURCE"
{ cat "$source_dir/.complete"; echo "$stamp"; } >"$install_dir/.complete"
finish "$install_dir"
