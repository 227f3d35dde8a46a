#!/usr/bin/env bash
# Runs every libFuzzer program of a build folder for a set time each, starting
# from its seed corpus. New inputs go to <build>/fuzz-corpus/<target>/, crashes
# to <build>/fuzz-crashes/. Usage: run.sh <build folder> [seconds per target]
set -euo pipefail
build="$1"
seconds="${2:-60}"
here="$(cd "$(dirname "$0")" && pwd)"
status=0
for program in "$build"/tests/fuzz/kestrix_fuzz_*; do
  name="${program##*/kestrix_fuzz_}"
  case "$name" in replay_*|targets) continue ;; esac
  [ -x "$program" ] || continue
  work="$build/fuzz-corpus/$name"
  crashes="$build/fuzz-crashes/$name"
  mkdir -p "$work" "$crashes"
  echo "== $name: $seconds s"
  if ! ASAN_OPTIONS=detect_leaks=1:abort_on_error=1 UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 \
      "$program" -max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 \
      -print_final_stats=1 -artifact_prefix="$crashes/" "$work" "$here/corpus/$name"; then
    echo "== $name: FAILED (inputs in $crashes)"
    status=1
  fi
done
exit $status
