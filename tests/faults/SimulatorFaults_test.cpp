// A broken or hostile broker, played by the simulator over loopback, against a logged-in engine:
// closes and resets at awkward moments, garbage, an endless line, a huge burst. Each test checks
// what the host then sees, and that every whole message sent was applied once.
#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <memory>
#include <string>

#include "kestrix/Kestrix.h"
#include "platform/Clock.h"
#include "sim/Simulator.h"
#include "tests/support/CapturedLog.h"
#include "tests/support/OrderFlood.h"

namespace {

using kxtest::EngineBook;
using kxtest::OrderFlood;
using Book = std::map<std::string, std::string>;

// What GetSSMStatu and GetITSStatu return for a connection that is up and for one that was lost.
constexpr int kOnline = 2;
constexpr int kOffline = 3;

class SimulatorFaults : public ::testing::Test {
protected:
    void SetUp() override {
        std::string error;
        ASSERT_TRUE(sim.Start(&error)) << error;
        engine = std::make_unique<CKestrix>();
        ASSERT_EQ(engine->Start(0), 1);
        log = std::make_unique<CapturedLog>();  // after the engine: its constructor re-points the writers
        LogIn();
    }

    // The engine goes first because it still writes to the log and talks to the simulator. Left to
    // the members' own destruction, the log would go before the engine, being declared after it.
    void TearDown() override {
        engine.reset();
        log.reset();
        sim.Stop();
    }

    // Also used to log in again after a drop. The session id is checked besides the return value,
    // and a failure prints the error code the action brought back.
    void LogIn() {
        CAction_CreatSession action;
        action.m_userId = "demo";
        action.m_password = "demo";
        ASSERT_EQ(engine->Login(action, "127.0.0.1", sim.Port(kxsim::kSsm), "127.0.0.1", sim.Port(kxsim::kIts), "", 0),
                  1);
        ASSERT_FALSE(action.m_retSessionId.IsEmpty()) << action.m_errorCode.ToStdString();
    }

    static bool WaitUntil(const std::function<bool()>& done, int timeoutMs = 20000) {
        const uint32_t start = KxTickCount();
        while (!done()) {
            // The condition is tried once more at the deadline, so one that came true during the
            // last sleep still counts.
            if (KxTickCount() - start > static_cast<uint32_t>(timeoutMs)) return done();
            KxSleep(2);
        }
        return true;
    }

    // Compares the whole book, so an extra order fails as surely as a missing one. It returns at
    // the first match; a test that must rule out a later change has to look again.
    bool BookIs(const Book& expected, int timeoutMs = 20000) {
        return WaitUntil([&] { return EngineBook(*engine) == expected; }, timeoutMs);
    }

    int Currencies() {
        CArray<CQX_Currency, CQX_Currency&> currencies;
        engine->GetAccount(currencies);
        return currencies.GetSize();
    }

    // Only sends the query; the reply is applied later on another thread, so callers poll
    // Currencies for the result.
    void QueryAccount() {
        CAction_QueryAccount query;
        query.m_account = "DEMO001";
        ASSERT_EQ(engine->DoAction(query), 1);
    }

    // Sends the bytes as given, with no line end added, which lets a test cut a message wherever
    // it likes.
    void Push(const std::string& bytes) { sim.SendRaw(kxsim::kIts, bytes); }

    kxsim::Simulator sim;
    std::unique_ptr<CKestrix> engine;
    std::unique_ptr<CapturedLog> log;
};

TEST_F(SimulatorFaults, CloseInTheMiddleOfAMessageKeepsTheWholeOnesAndDropsTheBrokenTail) {
    // The first image is whole and the second stops in the middle of a field with no line end.
    // Waiting for the first before closing keeps the two outcomes apart.
    Push(OrderFlood::Image("whole", 1) + "image|ORD_1|6|broken|0|ES|11|1|4|2|3|41");
    ASSERT_TRUE(BookIs({{"whole", "1"}}));
    sim.CloseConnections(kxsim::kIts);
    ASSERT_TRUE(WaitUntil([&] { return engine->GetITSStatu() == kOffline; }));
    // Leaves time for a wrongly applied tail to reach the book before it is compared.
    KxSleep(200);
    EXPECT_EQ(EngineBook(*engine), (Book{{"whole", "1"}})) << "the cut message must not become an order";
}

TEST_F(SimulatorFaults, CloseRightAfterTheLastReplyStillAppliesThatReply) {
    // Armed before the query goes out, so that the query's reply is the one the close follows.
    sim.CloseAfterNextReply(kxsim::kIts);
    QueryAccount();
    ASSERT_TRUE(WaitUntil([&] { return engine->GetITSStatu() == kOffline; }));
    // The summary and both currency images came in the same write as the close.
    EXPECT_TRUE(WaitUntil([&] { return Currencies() == 2; }, 2000));
    EXPECT_GT(engine->GetAccountID(), 0);
}

TEST_F(SimulatorFaults, ResetAfterAReplyTakesTheConnectionOfflineAndLoginComesBack) {
    sim.ResetAfterNextReply(kxsim::kIts);
    QueryAccount();
    ASSERT_TRUE(WaitUntil([&] { return engine->GetITSStatu() == kOffline; }));
    // A reset may discard bytes the engine has not read yet, so none, one or both currencies can
    // have arrived.
    EXPECT_LE(Currencies(), 2);
    LogIn();
    EXPECT_EQ(engine->GetITSStatu(), kOnline);
    QueryAccount();
    // Exactly 2 even if some had arrived before the reset: a repeated image replaces its currency
    // and does not add another.
    EXPECT_TRUE(WaitUntil([&] { return Currencies() == 2; }));
}

TEST_F(SimulatorFaults, GarbageAndBinaryBytesAreSurvivedAndLaterMessagesApplied) {
    sim.SendGarbage(kxsim::kIts, 4096);
    Push(std::string("\0\x01\xfe\xff|||\x7f\r\n\r\n|\r\n", 14));
    sim.SendUnknownMessage(kxsim::kIts);
    Push(OrderFlood::Image("after", 7));
    ASSERT_TRUE(BookIs({{"after", "7"}}));
    EXPECT_EQ(engine->GetITSStatu(), kOnline);
    QueryAccount();
    EXPECT_TRUE(WaitUntil([&] { return Currencies() == 2; }));
}

TEST_F(SimulatorFaults, ATenMegabyteLineWithoutCrLfDoesNotStopTheConnection) {
    // 10 << 20 is 10,485,760 bytes without a line end. The CR LF that opens the next push ends
    // this line, so the image behind it starts as a message of its own.
    Push(std::string(10u << 20, 'A'));
    Push("\r\n" + OrderFlood::Image("after", 9));
    ASSERT_TRUE(BookIs({{"after", "9"}}, 60000));
    EXPECT_EQ(engine->GetITSStatu(), kOnline);
}

TEST_F(SimulatorFaults, ABurstOfAHundredThousandMessagesInOneWriteIsAppliedOnceEach) {
    constexpr int kImages = 100000;
    const OrderFlood flood(10000);
    Push(flood.Item(0, kImages).ToStdString());
    ASSERT_TRUE(BookIs(flood.Book(kImages), 60000));
    // The book alone could look right with an image applied twice, since the second would write
    // the same values; the change counter would not.
    EXPECT_EQ(engine->GetOrderID(), kxtest::ChangeIdAfter(kImages));
}

TEST_F(SimulatorFaults, LoginAgainAfterADropFindsTheWorkingOrderOnce) {
    CAction_AddOrder order;
    order.m_tag0 = "FUTA";
    order.m_account = "DEMO001";
    order.m_tag11 = "0";
    order.m_tag4 = "1";
    order.m_tag3 = "4480.00";
    order.m_tag510 = "pin";
    ASSERT_EQ(engine->DoAction(order), 1);
    // The simulator is new for each test, and the order placed here is entered under the number
    // 100001.
    ASSERT_TRUE(WaitUntil([&] { return EngineBook(*engine).count("100001") == 1; }));

    sim.ResetConnections(kxsim::kSsm);
    sim.ResetConnections(kxsim::kIts);
    // Both drops must have been noticed before the new login, or the old state could be taken for
    // the new one.
    ASSERT_TRUE(WaitUntil([&] { return engine->GetSSMStatu() == kOffline && engine->GetITSStatu() == kOffline; }));
    LogIn();

    // The working orders come back as order images: the book still has the order once.
    const int changes = engine->GetOrderID();
    // The counter was read before this query so that the wait below sees the reply arrive. Without
    // it the comparison could pass on the book as it stood before the working orders came back.
    CAction_QuerySubOrder working;
    working.m_account = "DEMO001";
    ASSERT_EQ(engine->DoAction(working), 1);
    ASSERT_TRUE(WaitUntil([&] { return engine->GetOrderID() != changes; }));
    EXPECT_EQ(EngineBook(*engine), (Book{{"100001", "1"}}));
    // The simulator's own record must still have the order at status 1: neither the drop nor the
    // second login may have changed it.
    EXPECT_EQ(sim.OrderStatus("100001"), "1");
}

}  // namespace
