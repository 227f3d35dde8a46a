#!/usr/bin/env bash
# Installs the Debian packages the build and the tests need, when missing.
# With the argument "fuzz": also clang and its libFuzzer runtime (make fuzz).
# With the argument "windows": also the MinGW-w64 cross compilers, Wine (64-
# and 32-bit, which needs the i386 architecture), zip, and clang, lld and llvm
# (the MSVC import library and the MSVC-mode host test) (make test-windows,
# make dist-windows).
# With the argument "docs": also doxygen (make docs).
# With the argument "abi": also abigail-tools (make abi-check).
# With other package names: installs those instead.
set -euo pipefail
packages=(cmake g++ make ninja-build pkg-config libgtest-dev libgmock-dev libbenchmark-dev libssl-dev libreadline-dev help2man
  python3 python3-pytest python3-setuptools python3-wheel python3-venv python3-pip mypy python3-pandas)
if [ "${1:-}" = "fuzz" ]; then
  packages+=(clang libclang-rt-14-dev)
elif [ "${1:-}" = "windows" ]; then
  packages+=(mingw-w64 wine wine64 wine32:i386 zip perl clang lld llvm)
elif [ "${1:-}" = "docs" ]; then
  packages+=(doxygen)
elif [ "${1:-}" = "abi" ]; then
  packages+=(abigail-tools binutils)
elif [ $# -gt 0 ]; then
  packages=("$@")
fi
# One query for all of them: the packages installed, each on a line.
installed=$(dpkg-query -W -f='${Package} ${Status}\n' "${packages[@]}" 2>/dev/null | awk '/install ok installed$/ {print $1}' || true)
missing=()
# (dpkg-query names a package without its architecture: wine32:i386 is wine32)
for p in "${packages[@]}"; do
  grep -qxF "${p%%:*}" <<<"$installed" || missing+=("$p")
done
[ ${#missing[@]} -eq 0 ] && exit 0
if [ "$(id -u)" -ne 0 ]; then
  echo "Missing packages: ${missing[*]}" >&2
  echo "Install them with: sudo apt-get install ${missing[*]}" >&2
  exit 1
fi
export DEBIAN_FRONTEND=noninteractive
if printf '%s\n' "${missing[@]}" | grep -q ':i386$' && ! dpkg --print-foreign-architectures | grep -qx i386; then
  dpkg --add-architecture i386
fi
apt-get update -qq
# pandas (for the Python package's DataFrames, which the tests check) comes without its recommends: those
# (matplotlib, scipy, numba, ...) would be some 70 packages more; alone it is 5 packages, about 12 MB.
light=()
for i in "${!missing[@]}"; do
  if [ "${missing[$i]}" = python3-pandas ]; then light+=(python3-pandas); unset 'missing[i]'; fi
done
[ ${#missing[@]} -eq 0 ] || apt-get install -y -qq "${missing[@]}"
[ ${#light[@]} -eq 0 ] || apt-get install -y -qq --no-install-recommends "${light[@]}"
