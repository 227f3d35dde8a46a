#pragma once

#include <benchmark/benchmark.h>

#include <chrono>
#include <vector>

// Per-call times of a round-trip benchmark, reported as median and p99
// counters, so a figure and its floor are set against each other by the same
// statistic (a mean over a loaded machine is carried by its tail).
class CRoundTripTimes {
public:
    using Clock = std::chrono::steady_clock;

    void Reserve(size_t calls) { m_ns.reserve(calls); }
    void Clear() { m_ns.clear(); }
    void Add(Clock::time_point start) {
        m_ns.push_back(std::chrono::duration<double, std::nano>(Clock::now() - start).count());
    }
    size_t Count() const { return m_ns.size(); }

    // Sets median_ns and p99_ns (nothing when no call was timed).
    void Report(benchmark::State& state);

private:
    std::vector<double> m_ns;
};
