/*
 * Reads the smoke switch from the environment once and picks the small or the full size by it.
 */
#include "bench/support/BenchSupport.h"

#include <cstdlib>

bool KxBenchSmoke() {
    static const bool smoke = [] {
        const char* value = std::getenv("KESTRIX_BENCH_SMOKE");
        // Only the first character counts: unset, empty, 0 and 01 all mean off.
        return value != nullptr && *value != '\0' && *value != '0';
    }();
    return smoke;
}

size_t KxBenchScale(size_t full, size_t smoke) { return KxBenchSmoke() ? smoke : full; }
