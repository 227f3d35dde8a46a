/*
 * Builds an engine whose extra parsers write to a journal shared with the test, and polls for
 * results with a time limit. The parser factory is installed before the engine is built and
 * cleared only after it is destroyed.
 */
#include "tests/support/EngineFixture.h"

#include "engine/TestQueue.h"
#include "platform/Clock.h"

bool EngineTest::WaitUntil(const std::function<bool()>& pred, int timeoutMs) {
    const uint32_t start = KxTickCount();
    while (!pred()) {
        // Unsigned subtraction keeps the elapsed time right when the tick count wraps: from
        // 0xFFFFFFF0 to 0x10 it gives 32.
        if (KxTickCount() - start > static_cast<uint32_t>(timeoutMs)) return false;
        KxSleep(1);
    }
    return true;
}

void EngineTest::SetUp() {
    KxSetExtraParserFactory([journal = journal] {
        std::vector<std::unique_ptr<CReplyParser>> parsers;
        for (const char* name : {"alpha", "beta", "image|ORD", "image|ACC"})
            parsers.push_back(std::make_unique<CRecordingParser>(name, journal));
        return parsers;
    });
    engine = std::make_unique<CKestrix>();
}

void EngineTest::TearDown() {
    engine.reset();
    KxSetExtraParserFactory({});
}

std::vector<std::string> EngineTest::EntriesWhenAtLeast(size_t count) {
    WaitUntil([&] { return journal->Entries().size() >= count; });
    return journal->Entries();
}

void StartedEngineTest::SetUp() {
    EngineTest::SetUp();
    ASSERT_EQ(engine->Start(0), 1);
}
