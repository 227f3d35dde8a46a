/*
 * Adds a test parser to the engines' parser set, builds engines, and feeds them items, taking a
 * changed dataId in the store as the sign of dispatch.
 */
#include "tests/support/ReplyEngineFixture.h"

#include "engine/KestrixInternals.h"
#include "engine/TestQueue.h"
#include "platform/Clock.h"
#include "tests/support/ReplyKindParser.h"

void ReplyEngineTest::SetUp() {
    EngineTest::SetUp();
    KxSetExtraParserFactory([] {
        std::vector<std::unique_ptr<CReplyParser>> parsers;
        parsers.push_back(std::make_unique<CReplyKindParser>());
        return parsers;
    });
}

std::unique_ptr<CKestrix> ReplyEngineTest::MakeEngine(bool start) {
    auto made = std::make_unique<CKestrix>();
    if (start) {
        EXPECT_EQ(made->Start(0), 1);
    }
    return made;
}

bool ReplyEngineTest::Deliver(CKestrix& target, const char* item) {
    CDataStore& store = CKestrixInternals::Data(target);
    const auto dispatched = [&] {
        CLockGuard guard(store.storeLock);
        return store.dataId;
    };
    // Read before queuing: a fast worker could otherwise change dataId first, and the wait would
    // see no difference.
    const int before = dispatched();
    KxTestQueueItem(target, 2, item);
    return WaitUntil([&] { return dispatched() != before; });
}

uint32_t ReplyEngineTest::MillisecondsOf(const std::function<void()>& fn) {
    const uint32_t start = KxTickCount();
    fn();
    // Unsigned subtraction survives a wrap of the counter: from 0xFFFFFFF0 to 0x10 gives 32.
    return KxTickCount() - start;
}
