#!/usr/bin/env bash
# A C host built as a Microsoft Visual C++ developer would, from the Windows
# package alone: the package's example (example/first_order.c) compiled by
# clang in MSVC mode and linked by lld-link against the package's kestrix.lib,
# with the package's headers and DLL only. Microsoft's C runtime is not
# needed: msvc-crt/ stands in for the few of its headers the example
# includes, and its start-up code takes the arguments from msvcrt.dll. The
# host then trades against the native simulator and names the OpenSSL inside
# the DLL, which must be the one asked for.
#
#   msvc_host.sh PACKAGE_DIR x86_64|i686 SIMULATOR plain|cipher OPENSSL_VERSION EMULATOR...
set -euo pipefail
here="$(cd "$(dirname "$0")" && pwd)"
package="$1" target="$2" sim="$3" mode="$4" openssl="$5"
shift 5
case "$target" in
  x86_64) triple=x86_64-pc-windows-msvc machine=x64 dlltool_machine=i386:x86-64 ;;
  i686) triple=i686-pc-windows-msvc machine=x86 dlltool_machine=i386 ;;
  *) echo "unknown target $target" >&2; exit 2 ;;
esac
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
# the program in bin/, so its default log folder is this run's log/
mkdir -p "$work/bin"

llvm-dlltool -m "$dlltool_machine" -d "$here/msvc-crt/msvcrt.def" -l "$work/msvcrt.lib"
cflags=(--target="$triple" -nostdlibinc -isystem "$here/msvc-crt/include" -I "$package/include"
  -O1 -Wall -Wextra -Werror)
clang "${cflags[@]}" -c "$package/example/first_order.c" -o "$work/first_order.obj"
clang "${cflags[@]}" -c "$here/msvc-crt/crt0.c" -o "$work/crt0.obj"
lld-link -nologo -machine:"$machine" -subsystem:console -entry:mainCRTStartup -nodefaultlib \
  -out:"$work/bin/first_order.exe" "$work/first_order.obj" "$work/crt0.obj" "$package/lib/kestrix.lib" \
  "$work/msvcrt.lib"
cp "$package/bin/libkestrix.dll" "$work/bin/"

# host_trades.sh hands the mode first: the example tells it by the trust file.
{
  echo '#!/bin/sh'
  echo 'shift'
  printf 'exec'
  printf ' %q' "$@" "$work/bin/first_order.exe"
  echo ' "$@"'
} >"$work/run-host"
chmod +x "$work/run-host"
out="$(bash "$here/host_trades.sh" "$sim" "$mode" "$work/run-host")"
echo "$out"
grep -q "^order [0-9][0-9]*: answered" <<<"$out" || { echo "the order was not answered" >&2; exit 1; }
grep -q "^Kestrix [0-9.]*, TLS by OpenSSL $openssl " <<<"$out" ||
  { echo "the DLL does not run OpenSSL $openssl, the version asked for" >&2; exit 1; }
