#!/usr/bin/env bash
# Runs every libFuzzer program of a build folder for a set time each, starting
# from its seed corpus, as many at once as there are jobs (each program is one
# process on one CPU). New inputs go to <build>/fuzz-corpus/<target>/, crashes
# to <build>/fuzz-crashes/, each program's output to <build>/fuzz-logs/ and,
# when it ends, to standard output.
# Usage: run.sh <build folder> [seconds per target] [jobs]
set -euo pipefail
build="$1"
seconds="${2:-60}"
jobs="${3:-$(nproc)}"
here="$(cd "$(dirname "$0")" && pwd)"
logs="$build/fuzz-logs"
mkdir -p "$logs"
rm -f "$logs/failed"

# One program for its time; its output to its log file; the status is its own.
fuzz_one() {
  local program="$1" name="$2"
  local work="$build/fuzz-corpus/$name" crashes="$build/fuzz-crashes/$name"
  mkdir -p "$work" "$crashes"
  ASAN_OPTIONS=detect_leaks=1:abort_on_error=1 UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 \
    "$program" -max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 \
    -print_final_stats=1 -artifact_prefix="$crashes/" "$work" "$here/corpus/$name" > "$logs/$name.log" 2>&1
}

names=()
pids=()
for program in "$build"/tests/fuzz/kestrix_fuzz_*; do
  name="${program##*/kestrix_fuzz_}"
  case "$name" in replay_*|targets) continue ;; esac
  [ -x "$program" ] || continue
  # At most jobs programs at once: wait for the oldest before starting another.
  if [ "${#pids[@]}" -ge "$jobs" ]; then
    wait "${pids[0]}" || echo "${names[0]}" >> "$logs/failed"
    cat "$logs/${names[0]}.log"
    pids=("${pids[@]:1}")
    names=("${names[@]:1}")
  fi
  echo "== $name: $seconds s"
  rm -f "$logs/$name.log"
  fuzz_one "$program" "$name" &
  pids+=("$!")
  names+=("$name")
done
for i in "${!pids[@]}"; do
  wait "${pids[$i]}" || echo "${names[$i]}" >> "$logs/failed"
  cat "$logs/${names[$i]}.log"
done
status=0
if [ -f "$logs/failed" ]; then
  while read -r name; do
    echo "== $name: FAILED (inputs in $build/fuzz-crashes/$name)"
  done < "$logs/failed"
  rm -f "$logs/failed"
  status=1
fi
exit $status
