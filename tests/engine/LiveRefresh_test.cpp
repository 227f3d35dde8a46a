// With live refresh on, a fill brings positions and fills current without a
// query by the host, the hook hears both, and a burst of fills costs at most
// two queries of each kind; off (the default) no query goes out. The
// server's pushed position update is readable either way.
#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <string>
#include <thread>

#include "engine/EngineContext.h"
#include "kestrix/Kestrix.h"
#include "kestrix/Outcome.h"
#include "tests/engine/SimEngine.h"
#include "tests/support/EventRecorder.h"

namespace {

constexpr const char* kPositionQuery = "ITS|position|";
constexpr const char* kFillsQuery = "ITS|querytrade|";

// Polls until done, at most timeoutMs (far above what it takes).
bool Eventually(const std::function<bool()>& done, int timeoutMs = 10000) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    while (!done()) {
        if (std::chrono::steady_clock::now() > deadline) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    return true;
}

// A market buy of quantity FUTA for DEMO001.
CAction_AddOrder MarketBuy(const char* quantity) {
    CAction_AddOrder order = SimBuy("0", quantity);
    order.m_tag40 = 1;
    return order;
}

int PositionQuantity(CKestrix& engine, const char* contract) {
    USER_QX_DATA::position positions;
    engine.GetPosition(positions);
    for (const USER_QX_DATA::positionItem& row : positions.rows) {
        if (row.contract == contract) return std::stoi(row.quantity.ToStdString());
    }
    return 0;
}

// The net quantity of the latest pushed position update of account and contract, or "none".
std::string PushedQuantity(CKestrix& engine, const char* account, const char* contract) {
    CArray<USER_QX_DATA::positionUpdateItem, USER_QX_DATA::positionUpdateItem&> updates;
    const int rows = engine.GetPositionUpdate(updates);
    if (rows != updates.GetSize()) return "a count other than the rows";
    for (const USER_QX_DATA::positionUpdateItem& row : updates) {
        if (row.account == account && row.contract == contract) return row.netQuantity.ToStdString();
    }
    return "none";
}

int FillRows(CKestrix& engine) {
    USER_QX_DATA::tradeQuery fills;
    engine.GetTrade(fills);
    return static_cast<int>(fills.rows.GetSize());
}

class LiveRefreshTest : public SimEngineTest {
protected:
    CLiveRefresh& Refresh() { return g_engineContexts.Find(engine.get())->liveRefresh; }
    // Nothing of the refresh left to send or answer.
    bool Quiet() { return Eventually([&] { return Refresh().Idle(); }); }
    // The engine's book holds the order (any, when orderNo is empty) filled by lots.
    bool OrderFilled(const CString& orderNo, const char* lots) {
        return Eventually([&] {
            USER_QX_DATA::order book;
            engine->GetOrder(book);
            for (const USER_QX_DATA::orderItem& row : book.rows) {
                if ((orderNo.IsEmpty() || row.orderNo == orderNo) && row.filledQuantity == lots) return true;
            }
            return false;
        });
    }
    kxtest::EventRecorder events;
};

struct FillCase {
    const char* name;
    bool on;
};

void PrintTo(const FillCase& c, std::ostream* os) { *os << c.name; }

class LiveRefreshFillTest : public LiveRefreshTest, public ::testing::WithParamInterface<FillCase> {};

TEST_P(LiveRefreshFillTest, AFillRefreshesPositionsAndFillsOnlyWhenOn) {
    const FillCase& c = GetParam();
    if (c.on) {
        ASSERT_EQ(engine->SetLiveRefresh(true), 1);
    }
    events.Attach(*engine);
    const int64_t held = sim.NetPosition("DEMO001", "FUTA");
    CAction_AddOrder order = MarketBuy("2");
    KxOutcome placed{};
    ASSERT_EQ(engine->DoBlockActionOutcome(order, placed), KX_OUTCOME_ANSWERED) << placed.text;
    ASSERT_TRUE(OrderFilled("", "2"));
    const int64_t now = sim.NetPosition("DEMO001", "FUTA");
    ASSERT_EQ(now, held + 2);
    // The server's pushed update after the fill holds the same figure, refresh or not.
    EXPECT_TRUE(Eventually([&] { return PushedQuantity(*engine, "DEMO001", "FUTA") == std::to_string(now); }))
        << PushedQuantity(*engine, "DEMO001", "FUTA");
    if (!c.on) {
        // A round trip after the fill's image: a refresh would have been sent by now.
        CAction_QueryAccount account;
        account.m_account = "DEMO001";
        KxOutcome answered{};
        ASSERT_EQ(engine->DoBlockActionOutcome(account, answered), KX_OUTCOME_ANSWERED) << answered.text;
        ASSERT_TRUE(Quiet());
        EXPECT_EQ(sim.CountReceived(kxsim::kIts, kPositionQuery), 0u);
        EXPECT_EQ(sim.CountReceived(kxsim::kIts, kFillsQuery), 0u);
        EXPECT_EQ(PositionQuantity(*engine, "FUTA"), 0);
        EXPECT_EQ(FillRows(*engine), 0);
        return;
    }
    EXPECT_TRUE(Eventually([&] { return PositionQuantity(*engine, "FUTA") == now && FillRows(*engine) >= 1; }))
        << "position " << PositionQuantity(*engine, "FUTA") << ", fills " << FillRows(*engine);
    EXPECT_TRUE(events.WaitForKind(kKxEventPositions));
    EXPECT_TRUE(events.WaitForKind(kKxEventFills));
    ASSERT_TRUE(Quiet());
    EXPECT_GE(sim.CountReceived(kxsim::kIts, kPositionQuery), 1u);
    std::string line;
    sim.CountReceived(kxsim::kIts, kFillsQuery, &line);
    EXPECT_NE(line.find("|DEMO001|"), std::string::npos) << line;  // the account of the order's image
}

const FillCase kFillCases[] = {{"On", true}, {"OffByDefault", false}};

INSTANTIATE_TEST_SUITE_P(Cases, LiveRefreshFillTest, ::testing::ValuesIn(kFillCases),
                         [](const ::testing::TestParamInfo<FillCase>& info) { return std::string(info.param.name); });

// Ten fills of one order arriving together (one item): the first asks for a
// query of each kind, the other nine ask for one more after it at most.
TEST_F(LiveRefreshTest, ABurstOfFillsMakesAtMostTwoQueriesOfEachKind) {
    ASSERT_EQ(engine->SetLiveRefresh(true), 1);
    std::string burst;
    for (int lots = 1; lots <= 10; ++lots) {
        burst += "image|ORD_9" + std::to_string(lots) + "|6|B1|0|FUTA|11|0|4|10|3|4480.00|5|" +
                 (lots < 10 ? "2" : "3") + "|34|" + std::to_string(lots) + "|501|DEMO001|\r\n";
    }
    sim.SendMessage(kxsim::kIts, burst);
    ASSERT_TRUE(OrderFilled("B1", "10"));
    ASSERT_TRUE(Eventually([&] { return sim.CountReceived(kxsim::kIts, kPositionQuery) >= 1; }));
    ASSERT_TRUE(Quiet());
    for (const char* query : {kPositionQuery, kFillsQuery}) {
        const size_t sent = sim.CountReceived(kxsim::kIts, query);
        EXPECT_GE(sent, 1u) << query;
        EXPECT_LE(sent, 2u) << query;
    }
    // Turned off, a further fill asks for nothing.
    ASSERT_EQ(engine->SetLiveRefresh(false), 1);
    const size_t before = sim.CountReceived(kxsim::kIts, kPositionQuery);
    sim.SendMessage(kxsim::kIts, "image|ORD_99|6|B2|0|FUTA|11|0|4|1|3|4480.00|5|3|34|1|501|DEMO001|\r\n");
    ASSERT_TRUE(OrderFilled("B2", "1"));
    ASSERT_TRUE(Quiet());
    EXPECT_EQ(sim.CountReceived(kxsim::kIts, kPositionQuery), before);
}

// An image that repeats the filled quantity the book has (a status change,
// a reload's image of a partly filled order) is no new fill.
TEST_F(LiveRefreshTest, AnImageWithoutANewFillAsksForNothing) {
    ASSERT_EQ(engine->SetLiveRefresh(true), 1);
    sim.SendMessage(kxsim::kIts, "image|ORD_1|6|C1|0|FUTA|11|0|4|5|3|4480.00|5|1|34|0|501|DEMO001|\r\n");
    ASSERT_TRUE(OrderFilled("C1", "0"));
    sim.SendMessage(kxsim::kIts, "image|ORD_2|6|C1|0|FUTA|11|0|4|5|3|4480.00|5|2|34|2|501|DEMO001|\r\n");
    ASSERT_TRUE(OrderFilled("C1", "2"));
    ASSERT_TRUE(Eventually([&] { return sim.CountReceived(kxsim::kIts, kPositionQuery) == 1; }));
    ASSERT_TRUE(Quiet());
    sim.SendMessage(kxsim::kIts, "image|ORD_3|6|C1|0|FUTA|11|0|4|5|3|4470.00|5|2|34|2|501|DEMO001|\r\n");
    CAction_QueryAccount account;
    account.m_account = "DEMO001";
    KxOutcome answered{};  // the image is applied before this answer
    ASSERT_EQ(engine->DoBlockActionOutcome(account, answered), KX_OUTCOME_ANSWERED) << answered.text;
    ASSERT_TRUE(Quiet());
    EXPECT_EQ(sim.CountReceived(kxsim::kIts, kPositionQuery), 1u);
    EXPECT_EQ(sim.CountReceived(kxsim::kIts, kFillsQuery), 1u);
}

}  // namespace
