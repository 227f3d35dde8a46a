#pragma once

#include <cstddef>

// True in the test suite's smoke run (KESTRIX_BENCH_SMOKE set): benchmarks
// then take small data sets so every one of them runs in a moment.
bool KxBenchSmoke();

// full in a measuring run, smoke in the smoke run.
size_t KxBenchScale(size_t full, size_t smoke);
