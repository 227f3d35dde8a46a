#!/usr/bin/env bash
# The Windows package names the OpenSSL asked for: its README and
# kestrix-logcat.exe --version (the OpenSSL linked into the program) say
# OpenSSL VERSION.
#
#   package_openssl.sh PACKAGE_DIR OPENSSL_VERSION EMULATOR...
set -euo pipefail
package="$1" openssl="$2"
shift 2
grep -q "^  OpenSSL $openssl, built from Debian's openssl $openssl-" "$package/README.txt" ||
  { echo "README.txt does not name OpenSSL $openssl:" >&2; grep -n OpenSSL "$package/README.txt" >&2; exit 1; }
version="$("$@" "$package/bin/kestrix-logcat.exe" --version | tr -d '\r')"
echo "$version"
[ "$(sed -n 2p <<<"$version" | cut -d' ' -f1-2)" = "OpenSSL $openssl" ] ||
  { echo "kestrix-logcat.exe does not run OpenSSL $openssl" >&2; exit 1; }
