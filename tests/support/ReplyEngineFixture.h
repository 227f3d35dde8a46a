#pragma once

#include <cstdint>
#include <functional>
#include <memory>

#include "kestrix/Kestrix.h"
#include "tests/support/EngineFixture.h"

// As EngineTest, but the workers started during the test know the test
// message reply|<kind>| (see CReplyKindParser) besides every real parser.
// engine is constructed, not started.
class ReplyEngineTest : public EngineTest {
protected:
    void SetUp() override;

    // Another engine, started in plain mode when start is set.
    static std::unique_ptr<CKestrix> MakeEngine(bool start = true);
    // Queues item on target as its ITS connection does and waits (up to 10 s)
    // until the worker has dispatched it; false when it never was.
    static bool Deliver(CKestrix& target, const char* item);
    // Milliseconds fn took to run.
    static uint32_t MillisecondsOf(const std::function<void()>& fn);
};
