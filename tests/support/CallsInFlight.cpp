/*
 * Starts n threads that each hold one CCallInFlight until the destructor fulfils the shared
 * promise and joins them.
 */
#include "tests/support/CallsInFlight.h"

#include "platform/SpinBudget.h"

CCallsInFlight::CCallsInFlight(int n) {
    for (int i = 0; i < n; ++i) {
        std::promise<void> counted;
        std::future<void> isCounted = counted.get_future();
        m_threads.emplace_back([end = m_end, counted = std::move(counted)]() mutable {
            CCallInFlight call;
            counted.set_value();
            end.wait();
        });
        // Every call is counted before the constructor returns.
        isCounted.wait();
    }
}

CCallsInFlight::~CCallsInFlight() {
    m_release.set_value();
    for (std::thread& t : m_threads) t.join();
}
