/*
 * Follows an inbound item from the queue through the worker thread to the parsers. KxTestQueueItem
 * stands in for a connection thread; the worker cuts the item into messages, hands each to the
 * parser for its prefix and raises the count GetDataId returns, while the journal shows which
 * parser got what. Since all this happens on another thread, the tests poll or wait on events
 * before they compare. The second fixture puts a blocking parser in the worker's way to see how
 * Stop, Start and destruction treat a worker that cannot finish.
 */
#include "engine/WorkerProc.h"

#include <gtest/gtest.h>

#include "engine/ContextOps.h"
#include "engine/KestrixInternals.h"
#include "engine/TestQueue.h"
#include "platform/Clock.h"
#include "tests/support/EngineFixture.h"

namespace {

using Entries = std::vector<std::string>;

class WorkerTest : public StartedEngineTest {
protected:
    CDataStore& Data() { return CKestrixInternals::Data(*engine); }
};

TEST_F(WorkerTest, QueuedItemReachesItsParserCountsAndSignals) {
    CEventPtr dispatched = Context()->DispatchEvent();
    ASSERT_TRUE(dispatched);
    KxTestQueueItem(*engine, 2, "alpha|1|\r\nimage|ORD_5|6|9|\r\nimage|ACC_1|156|3|\r\n");
    EXPECT_EQ(EntriesWhenAtLeast(3),
              (Entries{"alpha>alpha|1|", "image|ORD>image|ORD_5|6|9|", "image|ACC>image|ACC_1|156|3|"}));
    EXPECT_TRUE(dispatched->Wait(10000));
    // One item carried three messages, so the count is 1, not 3. It is read without another wait:
    // the worker must have raised it by the time the dispatch event is signalled.
    EXPECT_EQ(engine->GetDataId(), 1);
}

TEST_F(WorkerTest, CurrServerItemsAreDispatchedToo) {
    KxTestQueueItem(*engine, 3, "beta|c|\r\n");
    EXPECT_EQ(EntriesWhenAtLeast(1), Entries{"beta>beta|c|"});
}

TEST_F(WorkerTest, ItemsQueuedTogetherAreDrainedInOrderAndTheLineEventEndsReset) {
    CEngineContextPtr context = Context();
    {
        CLockGuard guard(context->queueLock);  // the worker cannot take either item yet
        KxTestQueueItem(*engine, 1, "alpha|first|\r\n");
        KxTestQueueItem(*engine, 2, "beta|second|\r\n");
    }
    EXPECT_EQ(EntriesWhenAtLeast(2), (Entries{"alpha>alpha|first|", "beta>beta|second|"}));
    // The second journal entry can appear while the worker still has that item in hand; the count
    // reaching 2 shows it is through with both.
    ASSERT_TRUE(WaitUntil([&] { return engine->GetDataId() == 2; }));
    CLockGuard guard(context->queueLock);
    EXPECT_TRUE(context->inboundQueue.empty());
    // A signal left over here would wake the worker for an empty queue.
    EXPECT_FALSE(context->hLineEvent->TryAcquire());
}

TEST_F(WorkerTest, ItemsStayQueuedWhileStopFlagIsSet) {
    KxSetStopFlag(engine.get(), 1);
    KxTestQueueItem(*engine, 2, "alpha|held|\r\n");
    KxSleep(100);  // the worker wakes and must leave the item where it is
    EXPECT_TRUE(journal->Entries().empty());
    EXPECT_EQ(engine->GetDataId(), 0);

    KxSetStopFlag(engine.get(), 0);
    KxSleep(50);
    EXPECT_TRUE(journal->Entries().empty()) << "clearing the flag alone dispatches nothing";

    KxTestQueueItem(*engine, 2, "beta|next|\r\n");
    // The new item is what wakes the worker, which then takes the held one first, so the stop does
    // not change the order.
    EXPECT_EQ(EntriesWhenAtLeast(2), (Entries{"alpha>alpha|held|", "beta>beta|next|"}));
}

TEST_F(WorkerTest, ErrorFieldsAreClearedBeforeEachItem) {
    {
        CLockGuard guard(Data().storeLock);
        Data().errorType = "E";
        Data().errorCode = "130";
        Data().errorText = "stale";
    }
    KxTestQueueItem(*engine, 2, "other|x|\r\n");
    ASSERT_TRUE(WaitUntil([&] { return engine->GetDataId() == 1; }));
    CLockGuard guard(Data().storeLock);
    EXPECT_EQ(Data().errorType, "");
    // The cleared code is "0", not an empty string like the other two fields.
    EXPECT_EQ(Data().errorCode, "0");
    EXPECT_EQ(Data().errorText, "");
}

TEST_F(WorkerTest, NetStatusIsRefreshedWithoutTraffic) {
    CKestrixInternals::Ssm(*engine).SetStatu(2);
    CKestrixInternals::Its(*engine).SetStatu(2);
    EXPECT_TRUE(WaitUntil([&] { return Data().netStatus == 2; }, 10000));  // the 3000 ms refresh
    CKestrixInternals::Its(*engine).SetStatu(1);
    KxTestQueueItem(*engine, 2, "other|x|\r\n");  // and on every wake-up
    // The last refresh has just been seen, so the next is almost 3000 ms off; a change within 2500
    // ms comes from the queued item.
    EXPECT_TRUE(WaitUntil([&] { return Data().netStatus == 3; }, 2500));
}

// A worker stuck in a parser past Stop's five rounds is left running, not
// killed; destroying the engine then waits for the item in hand and nothing
// the worker touches is freed under it.
class StuckWorkerTest : public EngineTest {
protected:
    void SetUp() override {
        EngineTest::SetUp();
        KxSetExtraParserFactory([this] {
            std::vector<std::unique_ptr<CReplyParser>> parsers;
            parsers.push_back(std::make_unique<CBlockingParser>(entered, release));
            parsers.push_back(std::make_unique<CRecordingParser>("alpha", journal));
            return parsers;
        });
        ASSERT_EQ(engine->Start(0), 1);
    }

    // The blocking parser sets entered once the worker is inside it and stays there until the test
    // sets release.
    CEventPtr entered = std::make_shared<CEvent>(true);
    CEventPtr release = std::make_shared<CEvent>(true);
};

TEST_F(StuckWorkerTest, StopAbandonsTheWorkerAndDestructionWaitsForItsItem) {
    KxTestQueueItem(*engine, 2, "block|1|\r\n");
    ASSERT_TRUE(entered->Wait(10000));

    // Unsigned subtraction stays right when the tick counter wraps: from 4294967000 to 4204 is
    // still 4500.
    const uint32_t before = KxTickCount();
    EXPECT_EQ(engine->Stop(), 1);
    EXPECT_GE(KxTickCount() - before, 4500u);
    EXPECT_EQ(CKestrixInternals::Worker(*engine), nullptr);
    {
        CEngineContextPtr context = Context();
        CLockGuard guard(context->contextLock);
        EXPECT_EQ(context->abandonedWorkers.size(), 1u);
    }

    std::atomic<bool> destroyed{false};
    // The reset blocks until release is set, so on the test's own thread it would never get that
    // far.
    std::thread destroyer([&] {
        engine.reset();
        destroyed = true;
    });
    KxSleep(200);
    EXPECT_FALSE(destroyed) << "the engine went while its worker was still applying an item";
    release->Set();
    destroyer.join();
    EXPECT_TRUE(destroyed);
}

TEST_F(StuckWorkerTest, StartAgainCutsTheAbandonedWorkerOff) {
    // The alpha message sits behind the blocking one in the same item, so its journal entry shows
    // that the abandoned worker finishes the item in hand before the new one serves.
    KxTestQueueItem(*engine, 2, "block|1|\r\nalpha|after-block|\r\n");
    ASSERT_TRUE(entered->Wait(10000));
    engine->Stop();

    std::atomic<bool> started{false};
    std::thread starter([&] {
        engine->Start(0);
        started = true;
    });
    KxSleep(200);
    EXPECT_FALSE(started) << "a second worker would serve the engine beside the first";
    release->Set();
    starter.join();
    KxTestQueueItem(*engine, 2, "alpha|new|\r\n");
    EXPECT_EQ(EntriesWhenAtLeast(2), (Entries{"alpha>alpha|after-block|", "alpha>alpha|new|"}));
}

}  // namespace
