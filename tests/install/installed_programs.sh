#!/usr/bin/env bash
# installed_programs.sh BUILD_DIR VERSION
# Installs the package into a scratch prefix and runs every installed program
# from there with --version, with no library search path set: each program has
# to find the installed library by itself. Also checks their man pages landed.
set -euo pipefail
build=$1 version=$2
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
prefix="$scratch/some prefix"  # a blank in the path must not matter
cmake --install "$build" --prefix "$prefix" >/dev/null

programs=(kestrix-cli kestrix-logcat kestrix-replay)
[ -e "$prefix/bin/kestrix-sim" ] && programs+=(kestrix-sim)
failed=0
for program in "${programs[@]}"; do
  if ! out=$(env -u LD_LIBRARY_PATH "$prefix/bin/$program" --version 2>&1); then
    echo "FAIL: $program --version: $out" >&2
    failed=1
    continue
  fi
  first=${out%%$'\n'*}
  if [ "$first" != "$program $version" ]; then
    echo "FAIL: $program --version printed '$first', expected '$program $version'" >&2
    failed=1
  fi
  if [ -d "$prefix/share/man/man1" ] && [ ! -s "$prefix/share/man/man1/$program.1" ]; then
    echo "FAIL: no man page for $program" >&2
    failed=1
  fi
done
# The shell logs in and out against the simulator it starts, from the prefix.
if ! out=$(printf 'logout\n' | env -u LD_LIBRARY_PATH "$prefix/bin/kestrix-cli" shell --sim 2>&1); then
  echo "FAIL: installed kestrix-cli shell --sim: $out" >&2
  failed=1
fi
[ $failed -eq 0 ] && echo "installed and ran: ${programs[*]}"
exit $failed
