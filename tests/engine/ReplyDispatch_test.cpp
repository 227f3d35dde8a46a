// Replies queued on a started engine exactly as a connection queues them reach
// the worker's own parsers and change what the host reads, and nothing else.
#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <string>
#include <thread>

#include "engine/TestQueue.h"
#include "kestrix/Kestrix.h"

namespace {

// Each test gets its own started engine, so ids and flags count from their reset values.
class ReplyDispatchTest : public ::testing::Test {
protected:
    void SetUp() override {
        engine = std::make_unique<CKestrix>();
        ASSERT_EQ(engine->Start(0), 1);
    }
    void TearDown() override { engine.reset(); }

    // Queues one item and waits until the worker has counted it.
    void Feed(const std::string& item, int connection = 2) {
        // Read before queueing: the worker may count the item at once, and a later reading would
        // leave the loop waiting for a change already past.
        const int before = engine->GetDataId();
        KxTestQueueItem(*engine, connection, CString(item.c_str()));
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        // Tests for a change and not for a larger value, because the data id wraps to 0 after
        // 32000.
        while (engine->GetDataId() == before && std::chrono::steady_clock::now() < deadline)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        ASSERT_NE(engine->GetDataId(), before) << "item not dispatched: " << item;
    }

    std::unique_ptr<CKestrix> engine;
};

TEST_F(ReplyDispatchTest, SessionAndErrorRepliesReachTheHost) {
    // After the name come tag and value pairs: tag 0 carries S1 and tag 13 carries U1.
    // "InternetTrade" is not in the reply, so the engine supplies that text itself.
    Feed("session|39|0|0|S1|13|U1|191|T|201|OEFAK|202|XYZ|\r\n", 1);
    USER_QX_DATA::session session;
    engine->GetSession(session);
    EXPECT_STREQ(session.sessionId, "S1");
    EXPECT_STREQ(session.userId, "U1");
    EXPECT_STREQ(session.channel, "InternetTrade");
    EXPECT_EQ(session.orderTypes.GetCount(), 1);
    EXPECT_EQ(session.id, 1);

    Feed("error|9|Position|39|131|25|nope|\r\n");
    EXPECT_STREQ(engine->GetErrorType(), "Position");
    EXPECT_STREQ(engine->GetErrorCode(), "131");
    Feed("ping|\r\n");  // the next item clears the error fields
    EXPECT_STREQ(engine->GetErrorCode(), "0");

    // The kick-out flag reads 1, not the 7 that the reply carries.
    Feed("disconnect|39|7|\r\n", 1);
    EXPECT_EQ(engine->GetKickOut(), 1);
}

TEST_F(ReplyDispatchTest, PasswordAndUpdateRepliesCountTwiceInDataId) {
    Feed("ping|\r\n");
    const int before = engine->GetDataId();
    // One step of the data id is for the dispatched item, the other is added by the password reply
    // itself.
    Feed("password|25|newpw|\r\n", 1);
    EXPECT_EQ(engine->GetDataId(), before + 2);
    EXPECT_STREQ(engine->GetAccountPWD(), "newpw");
    EXPECT_EQ(engine->GetChangePWD(), 1);
}

TEST_F(ReplyDispatchTest, AccountFiguresAndRatios) {
    // Tag 155 is read back as the trading limit and 156 as the balance. The account id rises once
    // per message, here to 3 for one summary and two images, and each currency gets a row in order
    // of arrival.
    Feed("queryaccount|155|900|156|520.5|\r\nimage|ACCT1|23|USD|155|1|\r\nimage|ACCT1|23|HKD|155|2|\r\n");
    EXPECT_STREQ(engine->GetAccountTradingLimit(), "900");
    EXPECT_STREQ(engine->GetAccountbalance(), "520.5");
    EXPECT_EQ(engine->GetAccountID(), 3);
    CArray<CQX_Currency, CQX_Currency&> currencies;
    engine->GetAccount(currencies);
    ASSERT_EQ(currencies.GetSize(), 2);
    EXPECT_STREQ(currencies[1].currency, "HKD");

    // Both replies are named customquery, and the value of tag 457 tells them apart. Tags 0 and
    // 609 give the ratio's key and value.
    Feed("customquery|1/1|457|GetMarginRatio|0|IF|609|0.12|\r\ncustomquery|1/1|457|GetAccountInfo|11|2|\r\n");
    CMapStringToString ratios;
    engine->GetRatio(ratios);
    CString ratio;
    ASSERT_TRUE(ratios.Lookup("IF", ratio));
    EXPECT_STREQ(ratio, "0.12");
    EXPECT_EQ(engine->GetAccountType(), 2);
}

TEST_F(ReplyDispatchTest, TradingBookAndBothPositionSummaries) {
    engine->SetOperatingOrdId("0");
    // Tag 11 is the side (0 buy, 1 sell), tag 4 the quantity and tag 34 the filled part. The
    // partly filled A1 is in both lists below, which is why there are 1 working and 3 finished
    // rows. Applying the images also empties the operating order id set above.
    Feed(
        "image|ORD_1|6|A1|0|A|11|1|4|4|3|10|5|2|34|1|\r\n"    // working sell 4, filled 1
        "image|ORD_2|6|A2|0|A|11|0|4|6|3|10|5|3|34|6|\r\n"    // filled buy 6
        "image|ORD_3|6|A3|0|A|11|1|4|9|3|10|5|3|34|0|\r\n");  // finished sell: no pending
    EXPECT_STREQ(engine->GetOperatingOrdId(), "");
    EXPECT_EQ(engine->GetOrderID(), 3);
    USER_QX_DATA::order working, finished;
    EXPECT_EQ(engine->GetModifyOrder(working), 1);
    EXPECT_EQ(engine->GetFinishOrder(finished), 1);
    EXPECT_EQ(working.rows.GetSize(), 1);
    EXPECT_EQ(finished.rows.GetSize(), 3);

    Feed("position|1/2|0|A|4|10|115|0|\r\n");
    USER_QX_DATA::position positions;
    EXPECT_EQ(engine->GetPosition(positions), 0) << "an incomplete reply is not published";
    // The last page publishes both rows together, and C keeps its row although its quantity is 0.
    Feed("position|2/2|0|C|4|0|115|0|\r\nboddata|1/1|0|A|4|3|115|9|\r\n");
    EXPECT_EQ(engine->GetPosition(positions), 1);
    EXPECT_EQ(positions.rows.GetSize(), 2);
    EXPECT_EQ(engine->IsRequested(), 1);

    CArray<USER_QX_DATA::CombinationPosition, USER_QX_DATA::CombinationPosition&> rows;
    ASSERT_EQ(engine->GetUserPosition(rows), 1);
    ASSERT_EQ(rows.GetSize(), 2);
    EXPECT_STREQ(rows[0].contract, "A");
    // For A the net 10 comes from the position reply and the buy 6 from the filled A2. The pending
    // sell is the 4 of A1 less its 1 filled; A3 adds nothing, being finished. The bod 3 comes from
    // the boddata reply.
    EXPECT_STREQ(rows[0].netQuantity, "10");
    EXPECT_STREQ(rows[0].buyQuantity, "6");
    EXPECT_STREQ(rows[0].pendingSellQuantity, "3");
    EXPECT_STREQ(rows[0].availableQuantity, "7");
    EXPECT_STREQ(rows[0].bodQuantity, "3");

    Feed("querytrade|1/2|0|B|3|10.0|4|5|11|0|\r\nquerytrade|2/2|0|B|3|12.0|4|2|11|1|\r\n");
    // The trade id counts replies, not pages: two pages raise it by one.
    EXPECT_EQ(engine->GetTradeID(), 1);
    CArray<USER_QX_DATA::CombinationPosition, USER_QX_DATA::CombinationPosition&> byFills;
    ASSERT_EQ(engine->GetUserPosition_usertrade(byFills, 0), 1);
    // B is first seen in the fills; A has a position of 10 and bod 3 at 9.0.
    ASSERT_EQ(byFills.GetSize(), 2);
    EXPECT_STREQ(byFills[0].contract, "B");
    EXPECT_STREQ(byFills[0].netQuantity, "3");
    // B bought 5 at 10.0 and sold 2 at 12.0, so a net 3 carries a cost of 50 less 24, about 8.67
    // each. A has no fills, so its bod cost of 3 at 9 is spread over its position of 10, giving
    // 2.7. C has neither quantity nor fills and gets no row.
    EXPECT_DOUBLE_EQ(byFills[0].averagePrice, (50.0 - 24.0) / 3);
    EXPECT_STREQ(byFills[1].contract, "A");
    EXPECT_DOUBLE_EQ(byFills[1].averagePrice, 27.0 / 10);
}

TEST_F(ReplyDispatchTest, UnknownAndMalformedMessagesChangeNothing) {
    // The item as a whole is still counted, which is what lets Feed return, but none of its three
    // messages raises the account id or sets a limit.
    Feed("checkpwd|39|0|\r\nqueryaccount|155|A|156|B\r\nimage|ACC|23|USD|\r\n");
    EXPECT_EQ(engine->GetAccountID(), 0);
    USER_QX_DATA::accountInfo info;
    engine->GetAccount(info);
    EXPECT_STREQ(info.tradingLimit, "");
}

}  // namespace
