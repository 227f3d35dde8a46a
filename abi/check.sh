#!/usr/bin/env bash
# abi/check.sh BUILD_DIR [CXX]
# Fails when the library in BUILD_DIR breaks what hosts built against 0.1.0
# rely on (docs/compatibility.md):
#   1. abidiff of the library against the 0.1.0 baseline (kestrix-0.1.0.abi),
#      over the public headers: no exported function or variable removed or
#      changed (new ones are fine);
#   2. the soname is still libkestrix.so.0;
#   3. the layout probe (layout/Probe.cpp) built against the 0.1.0 headers
#      kept here and against today's: the same size, alignment, bases and
#      vtable slots of every public type (the compiler's class dump), and the
#      same data members at the same offsets (abidiff of the two builds). This
#      covers the inline classes (the actions, the containers, the records)
#      whose vtables and members the library's own binary does not show.
set -euo pipefail
abi=$(cd "$(dirname "$0")" && pwd)
src=$(dirname "$abi")
build=$1
cxx=${2:-c++}
lib=$(readlink -f "$build/libkestrix.so.0")
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
failed=0

# abidiff's exit status: bit 1 error, bit 2 usage, bit 4 a change, bit 8 an
# incompatible one. A change may be an addition only; the report says which.
summary_breaks() {
    grep -E '^(Functions|Variables) changes summary|symbols changes summary' "$1" |
        grep -vE ': 0 Removed[^,]*, 0 Changed[^,]*, [0-9]+ Added|: 0 Removed[^,]*, [0-9]+ Added' || true
}

echo "== abidiff: $lib against the 0.1.0 baseline"
status=0
# (The baseline holds only what the 0.1.0 public headers declare: abidw
# --headers-dir. No --headers-dir2 here: the baseline keeps no source
# locations, and with it abidiff would take every type for private.)
abidiff --suppressions "$abi/std-instances.suppr" --exported-interfaces-only "$abi/kestrix-0.1.0.abi" "$lib" \
    > "$scratch/library.txt" || status=$?
if (( status & 11 )) || [ -n "$(summary_breaks "$scratch/library.txt")" ]; then
    cat "$scratch/library.txt"
    echo "FAIL: the library breaks the 0.1.0 interface (abidiff status $status)"
    failed=1
else
    grep -E 'changes summary' "$scratch/library.txt"
fi

echo "== soname"
soname=$(readelf -d "$lib" | sed -n 's/.*Library soname: \[\(.*\)\]/\1/p')
if [ "$soname" != libkestrix.so.0 ]; then
    echo "FAIL: soname is '$soname', not libkestrix.so.0"
    failed=1
else
    echo "$soname"
fi

echo "== layout of the public types: the 0.1.0 headers against today's"
for side in 0.1.0 today; do
    include=$src/include
    [ "$side" = 0.1.0 ] && include=$abi/0.1.0/include
    (cd "$scratch" && "$cxx" -std=c++20 -shared -fPIC -g -O0 -fdump-lang-class -dumpbase "probe-$side" \
        -I"$include" "$abi/layout/Probe.cpp" -o "probe-$side.so")
    awk -f "$abi/layout/classes.awk" "$scratch"/probe-"$side"*.class > "$scratch/classes-$side.txt"
done
# Every 0.1.0 block as it was; blocks of types added since are not compared.
awk -v RS= -v ORS='\n\n' 'NR == FNR { old[$0] = 1; next } { now[$0] = 1 }
    END { for (block in old) if (!(block in now)) print block }' \
    "$scratch/classes-0.1.0.txt" "$scratch/classes-today.txt" > "$scratch/classes-changed.txt"
if [ -s "$scratch/classes-changed.txt" ]; then
    echo "Changed since 0.1.0 (as 0.1.0 had them):"
    cat "$scratch/classes-changed.txt"
    echo "Today:"
    awk -v RS= -v ORS='\n\n' 'NR == FNR { split($0, l, "\n"); want[l[1]] = 1; next }
        { split($0, l, "\n"); if (l[1] in want) print }' \
        "$scratch/classes-changed.txt" "$scratch/classes-today.txt"
    echo "FAIL: a public type's size, bases or vtable changed"
    failed=1
else
    echo "sizes, bases and vtables: as in 0.1.0 ($(grep -c '^Class ' "$scratch/classes-0.1.0.txt") classes)"
fi
status=0
abidiff "$scratch/probe-0.1.0.so" "$scratch/probe-today.so" > "$scratch/probe.txt" || status=$?
if [ "$status" -ne 0 ]; then
    cat "$scratch/probe.txt"
    echo "FAIL: a public type's members changed (abidiff status $status)"
    failed=1
else
    echo "data members: as in 0.1.0"
fi

[ "$failed" -eq 0 ] && echo "ABI check passed: hosts built against 0.1.0 run on this library"
exit "$failed"
