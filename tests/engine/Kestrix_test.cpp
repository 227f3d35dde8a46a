/*
 * Drives an engine through construction, Start, Stop and destruction and checks what each leaves
 * in its registered context, data store and worker. Items are put on the queue directly, without a
 * server; the worker serves them, and the tests see that through the fixture's journal or the
 * rising data id. Tests that inspect a worker or context after the engine let go of it take a
 * shared pointer to it first. The last tests build engines by hand to cover a reused address, many
 * engines at once and competing Start and Stop calls.
 */
#include "kestrix/Kestrix.h"

#include <gtest/gtest.h>

#include <new>
#include <thread>

#include "engine/ContextOps.h"
#include "engine/KestrixInternals.h"
#include "engine/TestQueue.h"
#include "engine/WorkerProc.h"
#include "platform/Clock.h"
#include "tests/support/EngineFixture.h"

namespace {

using Entries = std::vector<std::string>;

class KestrixTest : public EngineTest {};

TEST_F(KestrixTest, FreshEngineIsOfflineRegisteredAndIdle) {
    EXPECT_EQ(engine->GetSSMStatu(), 3);
    EXPECT_EQ(engine->GetITSStatu(), 3);
    EXPECT_EQ(CKestrixInternals::TimeOut(*engine), 3500);
    EXPECT_EQ(CKestrixInternals::Data(*engine).netStatus, 3);
    EXPECT_EQ(engine->m_netReady, 1);
    EXPECT_EQ(engine->m_useCurr, 0);
    EXPECT_EQ(CKestrixInternals::Worker(*engine), nullptr);
    CEngineContextPtr context = Context();
    ASSERT_TRUE(context);
    EXPECT_EQ(context->stopFlag, 0);
    EXPECT_FALSE(context->hStopEvent);
    EXPECT_FALSE(context->DispatchEvent());
    for (CNetConnection* net :
         {&CKestrixInternals::Ssm(*engine), &CKestrixInternals::Its(*engine), &CKestrixInternals::Curr(*engine)})
        EXPECT_EQ(net->m_SI.engine, engine.get());
}

// With no worker to end, Stop still reports 1 and raises the flag.
TEST_F(KestrixTest, StopWithoutStartOnlySetsTheStopFlag) {
    EXPECT_EQ(engine->Stop(), 1);
    EXPECT_EQ(KxStopQuery(engine.get()), 1);
    EXPECT_EQ(CKestrixInternals::Worker(*engine), nullptr);
}

// Both leftovers, a queued item and a raised stop flag, are planted before Start so that clearing
// them is visible.
TEST_F(KestrixTest, StartOpensEventsAndClearsTheFlagAndQueue) {
    KxTestQueueItem(*engine, 2, "alpha|before-start|\r\n");  // no context events yet: just queued
    KxSetStopFlag(engine.get(), 1);
    ASSERT_EQ(engine->Start(1), 1);
    CEngineContextPtr context = Context();
    EXPECT_EQ(context->stopFlag, 0);
    EXPECT_TRUE(context->hStopEvent && context->hLineEvent && context->hCurrLineEvent && context->hDispatchEvent);
    EXPECT_NE(CKestrixInternals::Worker(*engine), nullptr);
    EXPECT_EQ(CKestrixInternals::Its(*engine).mode, 1);
    EXPECT_EQ(CKestrixInternals::Curr(*engine).m_SI.id, 3);
    KxTestQueueItem(*engine, 2, "alpha|after-start|\r\n");
    // The exact match also proves the early item was dropped: had it survived, the journal would
    // hold alpha|before-start| too.
    EXPECT_EQ(EntriesWhenAtLeast(1), Entries{"alpha>alpha|after-start|"});
}

TEST_F(KestrixTest, StopReturnsAsSoonAsTheWorkerEnded) {
    ASSERT_EQ(engine->Start(0), 1);
    const uint32_t before = KxTickCount();
    EXPECT_EQ(engine->Stop(), 1);
    EXPECT_LT(KxTickCount() - before, 900u) << "Stop slept instead of waiting for the worker";
    EXPECT_EQ(CKestrixInternals::Worker(*engine), nullptr);
    CEngineContextPtr context = Context();
    EXPECT_FALSE(context->hStopEvent || context->hLineEvent || context->hCurrLineEvent || context->hDispatchEvent);
    EXPECT_EQ(context->stopFlag, 1);
}

// The context outlives Stop and still accepts items, but no worker takes them, so the count stays
// at 1.
TEST_F(KestrixTest, ItemsQueuedAfterStopStayQueued) {
    ASSERT_EQ(engine->Start(0), 1);
    engine->Stop();
    KxTestQueueItem(*engine, 2, "alpha|while-stopped|\r\n");
    EXPECT_EQ(Context()->inboundQueue.size(), 1u);
}

TEST_F(KestrixTest, StartAgainAfterStopServesTheQueueAfresh) {
    for (int round = 1; round <= 3; ++round) {
        ASSERT_EQ(engine->Start(0), 1);
        EXPECT_EQ(engine->GetDataId(), 0);
        KxTestQueueItem(*engine, 2, "beta|" + CString('0' + round, 1) + "|\r\n");
        // Start put the id back to 0, so 1 means this round's item was handled. Stopping earlier
        // could leave it in the queue, where the next Start would discard it.
        ASSERT_TRUE(WaitUntil([&] { return engine->GetDataId() == 1; }));
        EXPECT_EQ(engine->Stop(), 1);
    }
    EXPECT_EQ(journal->Entries(), (Entries{"beta>beta|1|", "beta>beta|2|", "beta>beta|3|"}));
}

TEST_F(KestrixTest, StartWhileRunningStopsTheFirstWorker) {
    ASSERT_EQ(engine->Start(0), 1);
    // Held separately because the second Start replaces the engine's worker, and this state must
    // stay readable afterwards.
    std::shared_ptr<CWorkerState> first = CKestrixInternals::Worker(*engine)->state;
    ASSERT_EQ(engine->Start(0), 1);
    // TryAcquire does not wait, so the first worker must have signalled its end by the time the
    // second Start returned.
    EXPECT_TRUE(first->done->TryAcquire()) << "two workers serve the engine";
    KxTestQueueItem(*engine, 2, "alpha|once|\r\n");
    EXPECT_EQ(EntriesWhenAtLeast(1), Entries{"alpha>alpha|once|"});
    // The first worker ended by itself and was not given up on.
    EXPECT_TRUE(Context()->abandonedWorkers.empty());
}

// The planted values differ from the defaults, so each check fails if Start skips that field; the
// account type goes back to -1, not 0.
TEST_F(KestrixTest, StartResetsTheStore) {
    CDataStore& data = CKestrixInternals::Data(*engine);
    data.accountType = 4;
    data.dataId = 17;
    data.kickOut = 1;
    ASSERT_EQ(engine->Start(0), 1);
    EXPECT_EQ(engine->GetAccountType(), -1);
    EXPECT_EQ(engine->GetDataId(), 0);
    EXPECT_EQ(engine->GetKickOut(), 0);
}

// Unlike Stop, StopNet leaves the worker object in place.
TEST_F(KestrixTest, StopNetSetsTheStopFlagAndLeavesTheWorkerRunning) {
    ASSERT_EQ(engine->Start(0), 1);
    engine->StopNet();
    EXPECT_EQ(KxStopQuery(engine.get()), 1);
    EXPECT_NE(CKestrixInternals::Worker(*engine), nullptr);
}

TEST_F(KestrixTest, DestroyingUnregistersTheContext) {
    ASSERT_EQ(engine->Start(0), 1);
    // After the reset the address serves only as a lookup key and is not dereferenced here. An
    // address with no context reads as stopped, hence the 1 below.
    const void* address = engine.get();
    CEngineContextPtr context = Context();
    engine.reset();  // without Stop: the destructor stops the worker itself
    EXPECT_FALSE(g_engineContexts.Find(address));
    EXPECT_EQ(KxStopQuery(address), 1);
    KxQueueReceivedItem(address, 2, "alpha|late|\r\n");  // a late receive thread: nothing happens
    EXPECT_TRUE(context->inboundQueue.empty());
}

// Registers a context for raw storage before an engine is built there. The constructor must adopt
// that same context and still point its connections at the new engine. Placement new leaves the
// destructor call to the test, and that call must unregister the address.
TEST(KestrixReuse, AContextLeftAtTheAddressIsTakenOverAndTheConnectionsKnowTheEngine) {
    alignas(CKestrix) unsigned char storage[sizeof(CKestrix)] = {};
    bool created = false;
    CEngineContextPtr left = g_engineContexts.Register(storage, created);
    ASSERT_TRUE(created);
    CKestrix* engine = new (storage) CKestrix;
    EXPECT_EQ(g_engineContexts.Find(engine), left);
    EXPECT_EQ(CKestrixInternals::Its(*engine).m_SI.engine, engine);
    engine->~CKestrix();
    EXPECT_FALSE(g_engineContexts.Find(storage));
}

// Four threads run ten engines each, 40 in all. Even rounds call Stop before the destructor, odd
// rounds leave stopping to it, and i % 3 varies the item's first number over 1, 2 and 3.
TEST(KestrixThreads, ManyEnginesBuiltAndDestroyedAtOnce) {
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t) {
        threads.emplace_back([] {
            for (int i = 0; i < 10; ++i) {
                CKestrix engine;
                ASSERT_EQ(engine.Start(0), 1);
                KxTestQueueItem(engine, 1 + i % 3, "unrouted|x|\r\n");
                while (engine.GetDataId() == 0) KxSleep(1);
                if (i % 2 == 0) engine.Stop();
            }
        });
    }
    for (std::thread& thread : threads) thread.join();
}

}  // namespace

namespace {

// Host threads that start and stop one engine at the same time take turns:
// the worker is never stopped twice nor two workers left on one engine.
TEST(KestrixLifecycle, StartAndStopFromSeveralThreadsAtOnce) {
    CKestrix engine;
    for (int round = 0; round < 20; ++round) {
        // The previous round may have ended running or stopped, depending on whether its Start
        // came last, so this call has to succeed from either state.
        ASSERT_EQ(engine.Start(0), 1);
        std::thread a([&] { engine.Stop(); });
        std::thread b([&] { engine.Stop(); });
        std::thread c([&] { engine.Start(0); });
        a.join();
        b.join();
        c.join();
    }
    // Stop reports 1 whichever call won the last round.
    EXPECT_EQ(engine.Stop(), 1);
}

}  // namespace
