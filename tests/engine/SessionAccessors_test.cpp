/*
 * Checks the engine's session calls against its data store, which the tests reach through
 * CKestrixInternals and write directly instead of feeding replies. Only the reset test starts the
 * engine.
 */
#include <gtest/gtest.h>

#include "engine/Globals.h"
#include "engine/KestrixInternals.h"
#include "kestrix/Kestrix.h"

namespace {

class SessionAccessorTest : public ::testing::Test {
protected:
    CKestrix engine;
    // Refers into engine, so engine must be declared first.
    CDataStore& data = CKestrixInternals::Data(engine);
};

TEST_F(SessionAccessorTest, StartedEngineReportsTheResetState) {
    // Every field gets a value other than its reset one, so the checks below prove that Start
    // clears it.
    data.kickOut = 1;
    data.accountType = 3;
    data.errorCode = "130";
    data.errorType = "E";
    data.bodPosition.requested = 1;
    ASSERT_EQ(engine.Start(0), 1);
    EXPECT_EQ(engine.GetAccountType(), -1);
    EXPECT_EQ(engine.GetKickOut(), 0);
    EXPECT_EQ(engine.GetDataId(), 0);
    EXPECT_EQ(engine.IsRequested(), 0);
    EXPECT_EQ(engine.GetErrorCode(), "0");
    EXPECT_EQ(engine.GetErrorType(), "");
}

TEST_F(SessionAccessorTest, IsRequestedForAnswerAndForError130) {
    const struct {
        int requested;
        // Not a plain test for non-zero: 1 and -1 both read as 1, but 2 reads as 0.
        int expected;
    } cases[] = {{0, 0}, {1, 1}, {-1, 1}, {2, 0}};
    for (const auto& c : cases) {
        data.bodPosition.requested = c.requested;
        EXPECT_EQ(engine.IsRequested(), c.expected) << "requested " << c.requested;
    }
}

TEST_F(SessionAccessorTest, CleanErrorLeavesCodeZero) {
    data.errorType = "E";
    data.errorCode = "130";
    data.errorText = "text";
    engine.CleanError();
    EXPECT_EQ(engine.GetErrorType(), "");
    EXPECT_EQ(engine.GetErrorCode(), "0");
    EXPECT_EQ(data.errorText, "");
}

TEST_F(SessionAccessorTest, SettersRoundTrip) {
    engine.SetAccountPWD("pw");
    EXPECT_EQ(engine.GetAccountPWD(), "pw");
    engine.SetChangePWD(1);
    EXPECT_EQ(engine.GetChangePWD(), 1);
    engine.SetOperatingOrdId("123");
    EXPECT_EQ(engine.GetOperatingOrdId(), "123");
    // A null pointer is accepted and clears the id.
    engine.SetOperatingOrdId(nullptr);
    EXPECT_EQ(engine.GetOperatingOrdId(), "");
}

TEST_F(SessionAccessorTest, OperatingOrderSurvivesInitData) {
    engine.SetOperatingOrdId("55");
    engine.InitData();
    EXPECT_EQ(engine.GetOperatingOrdId(), "55");
}

// The flag is one global, so the last engine to set it decides for both.
TEST(SessionLogFlag, OneEngineSwitchesThePlainLogForAll) {
    CKestrix a;
    CKestrix b;
    a.SetLogFlag(1);
    EXPECT_EQ(g_logFlag, 1);
    b.SetLogFlag(0);
    EXPECT_EQ(g_logFlag, 0);
}

}  // namespace
