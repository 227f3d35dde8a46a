#pragma once

#include <cstdint>
#include <functional>

#include "kestrix/Events.h"
#include "platform/Clock.h"

namespace kxtest {

// A reconnect policy with short waits, reloading account.
inline KxReconnectPolicy QuickPolicy(const char* account) {
    KxReconnectPolicy policy{};
    policy.enabled = 1;
    policy.initialBackoffMs = 200;
    policy.maxBackoffMs = 1000;
    policy.jitterPercent = 20;
    policy.account = account;
    return policy;
}

// Polls done every 5 ms until it holds (true) or timeoutMs passed.
inline bool WaitUntil(const std::function<bool()>& done, int timeoutMs = 20000) {
    const uint32_t start = KxTickCount();
    while (!done()) {
        if (KxTickCount() - start > static_cast<uint32_t>(timeoutMs)) return done();
        KxSleep(5);
    }
    return true;
}

}  // namespace kxtest
