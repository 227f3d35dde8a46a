#pragma once

#include <future>
#include <thread>
#include <vector>

// Blocking calls in flight for the length of a scope, each on its own
// thread as a host's calls would be: with as many as the process has CPUs,
// no thread may spin (platform/SpinBudget.h) and every waiter sleeps at once.
class CCallsInFlight {
public:
    explicit CCallsInFlight(int n);
    ~CCallsInFlight();
    CCallsInFlight(const CCallsInFlight&) = delete;
    CCallsInFlight& operator=(const CCallsInFlight&) = delete;

private:
    std::promise<void> m_release;
    std::shared_future<void> m_end = m_release.get_future().share();
    std::vector<std::thread> m_threads;
};
