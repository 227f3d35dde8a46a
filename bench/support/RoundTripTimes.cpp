/*
 * Sorts the recorded times in place and reads the median and 99th percentile by index.
 */
#include "bench/support/RoundTripTimes.h"

#include <algorithm>

void CRoundTripTimes::Report(benchmark::State& state) {
    if (m_ns.empty()) return;
    std::sort(m_ns.begin(), m_ns.end());
    // With 200 calls these are entries 100 and 198, counted from 0.
    state.counters["median_ns"] = m_ns[m_ns.size() / 2];
    state.counters["p99_ns"] = m_ns[m_ns.size() * 99 / 100];
}
