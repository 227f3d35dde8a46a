// A host's hook that ends the thread it runs on (pthread_exit, as an
// interpreter does at exit to a thread that calls into it) ends the engine's
// worker there: the process goes on (a catch-all that swallowed the thread's
// unwinding would end it), the worker counts as ended, and Stop returns
// without waiting out its rounds.
#include <gtest/gtest.h>

#if defined(__GLIBC__)
#include <pthread.h>

#include <atomic>

#include "engine/EngineContext.h"
#include "kestrix/Kestrix.h"
#include "platform/Clock.h"

namespace {

void EndThreadInsideHook(const KxEvent*, void* context) {
    static_cast<std::atomic<bool>*>(context)->store(true);
    pthread_exit(nullptr);
}

TEST(HookThreadEnded, TheWorkerEndsAndStopDoesNotWaitForIt) {
    std::atomic<bool> entered{false};
    CKestrix engine;
    ASSERT_EQ(engine.Start(0), 1);
    const CEngineContextPtr context = g_engineContexts.Find(&engine);
    ASSERT_TRUE(context);
    engine.SetEventHook(EndThreadInsideHook, &entered);
    context->SendStalled(1, 10);  // any event: the worker calls the hook
    const uint32_t start = KxTickCount();
    while (!entered.load() && KxTickCount() - start < 10000u) KxSleep(2);
    ASSERT_TRUE(entered.load()) << "the hook was not called";

    const uint32_t before = KxTickCount();
    engine.Stop();
    EXPECT_LT(KxTickCount() - before, 2000u) << "Stop waited for a worker that had ended";
    engine.SetEventHook(nullptr, nullptr);
}

}  // namespace
#endif
