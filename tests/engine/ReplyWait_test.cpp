#include "engine/ReplyWait.h"

#include <gtest/gtest.h>

#include <future>
#include <chrono>
#include <atomic>
#include <thread>

#include "engine/ContextOps.h"
#include "engine/EngineContext.h"
#include "engine/KestrixInternals.h"
#include "engine/TestQueue.h"
#include "platform/Clock.h"
#include "store/ReplyState.h"
#include "tests/support/ReplyEngineFixture.h"

namespace {

constexpr int kSliceMs = 3500;
constexpr int kQuick = 3000;  // well below one slice: the wait did not sit out a quiet slice

class ReplyWaitTest : public ReplyEngineTest {
protected:
    void SetUp() override {
        ReplyEngineTest::SetUp();
        ASSERT_EQ(engine->Start(0), 1);
    }
    uint64_t Mark() { return KxReplyMark(CKestrixInternals::Data(*engine)); }
};

struct ItemCase {
    const char* name;
    const char* item;  // dispatched after the mark; the wait expects kind 4
};

void PrintTo(const ItemCase& c, std::ostream* os) { *os << c.name; }

class ReplyWaitItemTest : public ReplyWaitTest, public ::testing::WithParamInterface<ItemCase> {};

TEST_P(ReplyWaitItemTest, EndsAsSoonAsTheItemIsApplied) {
    const uint64_t mark = Mark();
    KxTestQueueItem(*engine, 2, GetParam().item);
    int result = -1;
    EXPECT_LT(MillisecondsOf([&] { result = KxWaitForReply(*engine, 4, mark); }), static_cast<uint32_t>(kQuick));
    EXPECT_EQ(result, 0);
}

INSTANTIATE_TEST_SUITE_P(Cases, ReplyWaitItemTest,
                         ::testing::Values(ItemCase{"Expected", "reply|4|\r\n"},
                                           // An order image pushed right after the account summary, in the same item.
                                           ItemCase{"ExpectedThenOrderImage", "reply|4|\r\nreply|7|\r\n"},
                                           ItemCase{"ErrorReply", "error|39|5|25|bad|\r\n"},
                                           ItemCase{"RejectedOrder", "reply|12|\r\n"}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(ReplyWaitTest, AnExpectedReplyFollowedByLaterItemsBeforeTheWaitLooksStillCounts) {
    const uint64_t mark = Mark();
    ASSERT_TRUE(Deliver(*engine, "reply|4|\r\n"));
    ASSERT_TRUE(Deliver(*engine, "reply|7|\r\n"));
    ASSERT_TRUE(Deliver(*engine, "other|x|\r\n"));
    EXPECT_EQ(KxWaitForReply(*engine, 4, mark), 0);
}

TEST_F(ReplyWaitTest, AStaleReplyStateDoesNotEndANewWait) {
    ASSERT_TRUE(Deliver(*engine, "reply|4|\r\n"));  // an earlier answer of the same kind
    const uint64_t mark = Mark();
    ASSERT_TRUE(Deliver(*engine, "reply|7|\r\n"));  // an unrelated item after the request
    int result = -1;
    EXPECT_GE(MillisecondsOf([&] { result = KxWaitForReply(*engine, 4, mark); }), kSliceMs - 100u);
    EXPECT_EQ(result, 1);
}

TEST_F(ReplyWaitTest, UnrelatedTrafficDoesNotStretchTheWaitPastItsLimit) {
    EXPECT_EQ(engine->SetTimeOut(1000), 0);
    std::atomic<bool> done{false};
    std::thread chatter([&] {
        for (int i = 0; i < 40 && !done; ++i) {  // an unrelated item every 200 ms, for up to 8 s
            Deliver(*engine, "reply|7|\r\n");
            std::this_thread::sleep_for(std::chrono::milliseconds(200));
        }
    });
    int result = -1;
    const uint32_t took = MillisecondsOf([&] { result = CKestrixInternals::WaitForData(*engine, 4); });
    done = true;
    chatter.join();
    EXPECT_EQ(result, 1);
    EXPECT_GE(took, 1000u - 50u);
    EXPECT_LT(took, 6000u) << "the wait went on while the server kept talking";
}

// The limit holds to the millisecond, not to the end of a quiet slice: five
// seconds is not rounded up to two slices.
TEST_F(ReplyWaitTest, WithFiveSecondsAndNoTrafficItGivesUpAtTheLimit) {
    EXPECT_EQ(engine->SetTimeOut(5000), 0);
    int result = -1;
    const uint32_t took = MillisecondsOf([&] { result = CKestrixInternals::WaitForData(*engine, 4); });
    EXPECT_EQ(result, 1);
    EXPECT_GE(took, 5000u - 5u);
    EXPECT_LT(took, 2u * kSliceMs - 500u) << "the wait sat out a second slice";
}

TEST_F(ReplyWaitTest, TheStopFlagGivesUpAfterAQuietSlice) {
    engine->SetTimeOut(600000);
    KxSetStopFlag(engine.get(), 1);
    int result = -1;
    const uint32_t took = MillisecondsOf([&] { result = CKestrixInternals::WaitForData(*engine, 4); });
    EXPECT_EQ(result, 1);
    EXPECT_GE(took, kSliceMs - 100u);
    EXPECT_LT(took, 2u * kSliceMs);
}

TEST_F(ReplyWaitTest, StoppingTheEngineEndsAWaitInProgress) {
    engine->SetTimeOut(600000);
    std::future<int> waiting =
        std::async(std::launch::async, [&] { return CKestrixInternals::WaitForData(*engine, 4); });
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    engine->Stop();
    ASSERT_EQ(waiting.wait_for(std::chrono::milliseconds(kQuick)), std::future_status::ready);
    EXPECT_EQ(waiting.get(), 1);
}

// The worker spins for an answer only while a wait is counted: the count
// must be held for the whole wait and given back on every way out.
TEST_F(ReplyWaitTest, AWaitIsCountedOnlyWhileItLasts) {
    CEngineContextPtr context = g_engineContexts.Find(engine.get());
    ASSERT_TRUE(context);
    EXPECT_EQ(context->replyWaits.load(), 0);
    const uint64_t mark = Mark();
    std::future<int> answered = std::async(std::launch::async, [&] { return KxWaitForReply(*engine, 4, mark); });
    for (int i = 0; i < 500 && context->replyWaits.load() == 0; ++i) KxSleep(10);
    EXPECT_EQ(context->replyWaits.load(), 1);
    KxTestQueueItem(*engine, 2, "reply|4|\r\n");
    EXPECT_EQ(answered.get(), 0);
    EXPECT_EQ(context->replyWaits.load(), 0);

    engine->SetTimeOut(600000);
    std::future<int> stopped = std::async(std::launch::async, [&] { return KxWaitForReply(*engine, 4, Mark()); });
    for (int i = 0; i < 500 && context->replyWaits.load() == 0; ++i) KxSleep(10);
    engine->Stop();
    EXPECT_EQ(stopped.get(), 1);
    EXPECT_EQ(context->replyWaits.load(), 0);
}

TEST_F(ReplyWaitTest, AnEngineWithItsEventsClosedGivesUpAtOnce) {
    engine->SetTimeOut(600000);
    engine->Stop();
    int result = -1;
    EXPECT_LT(MillisecondsOf([&] { result = CKestrixInternals::WaitForData(*engine, 4); }), 1000u);
    EXPECT_EQ(result, 1);
    std::unique_ptr<CKestrix> neverStarted = MakeEngine(false);
    EXPECT_EQ(CKestrixInternals::WaitForData(*neverStarted, 4), 1);
}

// Each engine's wait ends on its own engine's reply, also when both come
// at the same time and the dispatch counters of the two engines are equal.
TEST_F(ReplyWaitTest, TwoEnginesWaitingAtOnceEachGetTheirOwnReply) {
    std::unique_ptr<CKestrix> other = MakeEngine();
    const uint64_t markA = Mark();
    const uint64_t markB = KxReplyMark(CKestrixInternals::Data(*other));
    std::future<int> a = std::async(std::launch::async, [&] { return KxWaitForReply(*engine, 4, markA); });
    std::future<int> b = std::async(std::launch::async, [&] { return KxWaitForReply(*other, 3, markB); });
    KxTestQueueItem(*other, 2, "reply|3|\r\n");
    KxTestQueueItem(*engine, 2, "reply|4|\r\n");
    ASSERT_EQ(a.wait_for(std::chrono::milliseconds(kQuick)), std::future_status::ready);
    ASSERT_EQ(b.wait_for(std::chrono::milliseconds(kQuick)), std::future_status::ready);
    EXPECT_EQ(a.get(), 0);
    EXPECT_EQ(b.get(), 0);
}

TEST_F(ReplyWaitTest, AnotherEnginesReplyDoesNotEndTheWait) {
    std::unique_ptr<CKestrix> other = MakeEngine();
    const uint64_t mark = Mark();
    std::future<int> waiting = std::async(std::launch::async, [&] { return KxWaitForReply(*engine, 4, mark); });
    ASSERT_TRUE(Deliver(*other, "reply|4|\r\n"));
    EXPECT_EQ(waiting.wait_for(std::chrono::milliseconds(500)), std::future_status::timeout);
    KxTestQueueItem(*engine, 2, "reply|4|\r\n");
    EXPECT_EQ(waiting.get(), 0);
}

}  // namespace
