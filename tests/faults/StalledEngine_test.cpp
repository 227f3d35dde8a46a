// An ITS server that stops reading, seen from the engine: once the
// connection holds as many unsent bytes as it may, actions are refused with
// their reason instead of being dropped behind a success.
#include <gtest/gtest.h>

#include <chrono>
#include <future>
#include <string>

#include "kestrix/Kestrix.h"
#include "kestrix/Outcome.h"
#include "tests/support/LoopbackServer.h"
#include "tests/support/NetEngineFixture.h"
#include "transport/SendQueue.h"

namespace {

constexpr size_t kValueBytes = 64 * 1024;

CAction_QueryAccount LongQuery() {
    CAction_QueryAccount query;
    query.m_account = std::string(kValueBytes, 'A').c_str();
    return query;
}

class StalledEngineTest : public NetEngineTest {
protected:
    void SetUp() override {
        NetEngineTest::SetUp();
        ConnectOnline(*engine, ssm, its);
    }
    // Sends long queries until one is refused; false when none was within
    // twice the bound (the kernel's buffers take some megabytes first).
    bool FillTheQueue() {
        CAction_QueryAccount query = LongQuery();
        for (size_t sent = 0; sent < 2 * CSendQueue::kMaxUnsent + (8u << 20); sent += kValueBytes)
            if (engine->DoAction(query) == 0) return true;
        return false;
    }

    LoopbackServer ssm;
    LoopbackServer its{LoopbackServer::Options::Stalled()};
};

TEST_F(StalledEngineTest, AFullSendQueueRefusesEveryKindOfCallWithItsReason) {
    ASSERT_TRUE(FillTheQueue()) << "the send queue never refused a line";
    EXPECT_EQ(engine->GetLastRefusal(), KX_REFUSAL_SEND_QUEUE_FULL);
    EXPECT_TRUE(log->Contains("action type 7 refused: send queue full"));

    engine->SetTimeOut(600000);  // a refused call must not wait for an answer
    CAction_QueryAccount query = LongQuery();
    auto blocking = std::async(std::launch::async, [&] { return engine->DoBlockAction(query); });
    ASSERT_EQ(blocking.wait_for(std::chrono::seconds(30)), std::future_status::ready) << "DoBlockAction waited";
    EXPECT_EQ(blocking.get(), 0);

    engine->CleanError();
    KxOutcome outcome{};
    auto withOutcome = std::async(std::launch::async, [&] { return engine->DoBlockActionOutcome(query, outcome); });
    ASSERT_EQ(withOutcome.wait_for(std::chrono::seconds(30)), std::future_status::ready) << "the outcome call waited";
    EXPECT_EQ(withOutcome.get(), KX_OUTCOME_REFUSED);
    EXPECT_EQ(outcome.refusal, KX_REFUSAL_SEND_QUEUE_FULL);
    EXPECT_STREQ(outcome.text, "send queue full");
    EXPECT_STREQ(KxRefusalText(KX_REFUSAL_SEND_QUEUE_FULL), "send queue full");
    EXPECT_EQ(engine->GetITSStatu(), 2) << "a refused line leaves a plain connection online";

    CAction_Verify verify;  // goes to SSM, which reads
    verify.m_userId = "U";
    verify.m_sessionId = "S";
    EXPECT_EQ(engine->DoAction(verify), 1) << "only the stalled connection refuses";
}

}  // namespace
