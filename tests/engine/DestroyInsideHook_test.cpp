// An engine destroyed from inside an event hook, its own or another engine's:
// its worker is stopped or cut off before the memory goes, so nothing reaches
// the freed engine afterwards (run under ASan), the worker ends, and the hook
// is never called again.
#include <gtest/gtest.h>

#include <atomic>

#include "engine/EngineContext.h"
#include "kestrix/Kestrix.h"
#include "platform/Clock.h"

namespace {

struct Victim {
    CKestrix* doomed = nullptr;
    std::atomic<int> calls{0};
    std::atomic<bool> claimed{false};  // by the one hook call that deletes
    std::atomic<bool> deleted{false};
};

// Deletes the doomed engine on the first call (of either engine's hook, as
// a log failure reaches both); counts every call.
void DeleteInsideHook(const KxEvent*, void* context) {
    auto* victim = static_cast<Victim*>(context);
    victim->calls.fetch_add(1);
    if (victim->claimed.exchange(true)) return;
    delete victim->doomed;
    victim->deleted.store(true);
}

bool WaitFor(const std::atomic<bool>& flag) {
    const uint32_t start = KxTickCount();
    while (!flag.load() && KxTickCount() - start < 10000u) KxSleep(2);
    return flag.load();
}

// Only the test holds the context once every thread of the engine ended.
bool OnlyHolder(const CEngineContextPtr& context) {
    const uint32_t start = KxTickCount();
    while (context.use_count() > 1 && KxTickCount() - start < 10000u) KxSleep(5);
    return context.use_count() == 1;
}

struct DestroyCase {
    const char* name;
    bool ownHook;  // the doomed engine's own hook, or another engine's
};

void PrintTo(const DestroyCase& c, std::ostream* os) { *os << c.name; }

class DestroyInsideHook : public ::testing::TestWithParam<DestroyCase> {};

TEST_P(DestroyInsideHook, WorkerLeavesTheFreedEngineAlone) {
    const DestroyCase& c = GetParam();
    auto* doomed = new CKestrix();
    ASSERT_EQ(doomed->Start(0), 1);
    CKestrix other;
    ASSERT_EQ(other.Start(0), 1);
    CKestrix& caller = c.ownHook ? *doomed : other;

    Victim victim;
    victim.doomed = doomed;
    const CEngineContextPtr doomedContext = g_engineContexts.Find(doomed);
    ASSERT_TRUE(doomedContext);
    if (!c.ownHook) doomed->SetEventHook(DeleteInsideHook, &victim);  // must not be called once it is gone
    caller.SetEventHook(DeleteInsideHook, &victim);
    g_engineContexts.Find(&caller)->SendStalled(1, 10);  // any event: the worker calls the hook
    ASSERT_TRUE(WaitFor(victim.deleted)) << "the hook was not called";

    // Wake the freed engine's worker, as a late event or item would.
    const int callsAfterDelete = victim.calls.load();
    doomedContext->SendStalled(1, 10);
    doomedContext->WakeWorker();
    EXPECT_TRUE(OnlyHolder(doomedContext)) << "the freed engine's worker is still running";
    if (c.ownHook) {
        KxSleep(50);
        EXPECT_EQ(victim.calls.load(), callsAfterDelete) << "the hook was called after its engine was deleted";
    }
    EXPECT_FALSE(g_engineContexts.Find(doomed)) << "the freed engine is still registered";
    other.SetEventHook(nullptr, nullptr);
}

INSTANTIATE_TEST_SUITE_P(Hooks, DestroyInsideHook,
                         ::testing::Values(DestroyCase{"OwnHook", true}, DestroyCase{"AnotherEnginesHook", false}),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
