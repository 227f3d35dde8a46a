// A blocking call made inside the event hook is refused; the engine's latest
// refusal (GetLastRefusal) and this thread's words for it (GetRefusalReason)
// tell the same refusal, whichever blocking call it was.
#include <gtest/gtest.h>

#include <atomic>
#include <functional>
#include <string>

#include "engine/EngineContext.h"
#include "kestrix/Kestrix.h"
#include "platform/Clock.h"

namespace {

// Carries the call and its outcome between the test thread and the worker. The three result fields
// are plain, so done is stored last: once the test reads it as true, they are complete. Their
// initial -1 matches no expected value.
struct Seen {
    CKestrix* engine = nullptr;
    std::function<int(CKestrix&)> call;
    std::atomic<bool> done{false};
    int result = -1;
    int lastRefusal = -1;
    std::string reason;
};

void CallInsideHook(const KxEvent*, void* context) {
    auto* seen = static_cast<Seen*>(context);
    // Later events return here, so the first call's results are not overwritten while the test
    // compares them.
    if (seen->done.load()) return;
    seen->result = seen->call(*seen->engine);
    seen->lastRefusal = seen->engine->GetLastRefusal();
    // The reason is kept per thread, so it has to be read here, on the thread that made the call;
    // the test thread would get its own.
    seen->reason = CKestrix::GetRefusalReason();
    seen->done.store(true);
}

struct HookCase {
    const char* name;
    const char* words;  // the start of GetRefusalReason's text
    std::function<int(CKestrix&)> call;
};

void PrintTo(const HookCase& c, std::ostream* os) { *os << c.name; }

class HookRefusal : public ::testing::TestWithParam<HookCase> {};

TEST_P(HookRefusal, LastRefusalAndReasonAgree) {
    const HookCase& c = GetParam();
    CKestrix engine;
    ASSERT_EQ(engine.Start(0), 1);
    Seen seen;
    seen.engine = &engine;
    seen.call = c.call;
    // The worker may call the hook at once, so engine and call are filled in first.
    engine.SetEventHook(CallInsideHook, &seen);
    CEngineContextPtr context = g_engineContexts.Find(&engine);
    ASSERT_TRUE(context);
    context->SendStalled(1, 10);  // any event: the worker calls the hook
    const uint32_t start = KxTickCount();
    while (!seen.done.load() && KxTickCount() - start < 10000u) KxSleep(2);
    // seen is destroyed before engine, whose worker still runs, so the hook must be removed before
    // any assertion can leave the test.
    engine.SetEventHook(nullptr, nullptr);
    ASSERT_TRUE(seen.done.load()) << "the hook was not called";
    EXPECT_EQ(seen.result, 0);
    EXPECT_EQ(seen.lastRefusal, KX_REFUSAL_BUSY);
    // rfind from position 0 can match only at the start, so 0 means the reason begins with the
    // expected words.
    EXPECT_EQ(seen.reason.rfind(c.words, 0), 0u) << seen.reason;
}

// Folds the outcome call into the result of the other two: 0 only for a refusal with the busy
// code, 1 for anything else.
int Outcome(CKestrix& engine) {
    CAction_QueryAccount query;
    query.m_account = "A1";
    KxOutcome outcome{};
    const int kind = engine.DoBlockActionOutcome(query, outcome);
    return kind == KX_OUTCOME_REFUSED && outcome.refusal == KX_REFUSAL_BUSY ? 0 : 1;
}

int Blocking(CKestrix& engine) {
    CAction_QueryAccount query;
    query.m_account = "A1";
    return engine.DoBlockAction(query);
}

int LogIn(CKestrix& engine) {
    CAction_CreatSession login;
    login.m_userId = "u";
    login.m_password = "p";
    return engine.Login(login, "127.0.0.1", 1, "127.0.0.1", 1, "", 0);
}

INSTANTIATE_TEST_SUITE_P(Calls, HookRefusal,
                         ::testing::Values(HookCase{"Outcome", "DoBlockActionOutcome refused", &Outcome},
                                           HookCase{"Blocking", "DoBlockAction refused", &Blocking},
                                           HookCase{"Login", "Login refused", &LogIn}),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
