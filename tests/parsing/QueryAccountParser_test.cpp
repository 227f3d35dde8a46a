/*
 * Plays account replies as plain text through a parser into a store and checks what the reply
 * leaves in accountInfo, in the counter and in replyState. The fixture owns both objects and gtest
 * builds it anew for each test, so figures the parser remembers from an earlier reply matter only
 * inside one test. Feed gives 0 for a reply that was taken and 1 for one that was refused.
 */
#include "parsing/QueryAccountParser.h"

#include <gtest/gtest.h>

#include "tests/support/ParserHarness.h"
#include "store/StoreRows.h"

namespace {

class QueryAccountTest : public ::testing::Test {
protected:
    int Feed(const char* message) { return KxFeed(parser, store, message); }
    CQueryAccountParser parser;
    CStoreWithRows store;
};

TEST_F(QueryAccountTest, EveryFigureReachesItsMember) {
    // The values are all different, so two tags that changed places would show up. The last pair,
    // 23 with USD, has to pass without adding a currency row.
    ASSERT_EQ(Feed("queryaccount|186|a|185|b|156|c|155|d|604|e|996|f|606|g|468|h|607|i|23|USD|"), 0);
    const USER_QX_DATA::accountInfo& info = store.accountInfo;
    EXPECT_EQ(info.tag186, "a");
    EXPECT_EQ(info.tag185, "b");
    EXPECT_EQ(info.balance, "c");
    EXPECT_EQ(info.tradingLimit, "d");
    EXPECT_EQ(info.tag604, "e");
    EXPECT_EQ(info.tag996, "f");
    EXPECT_EQ(info.tag606, "g");
    EXPECT_EQ(info.webTradingLimit, "h");
    EXPECT_EQ(info.tag607, "i");
    EXPECT_EQ(info.id, 1);
    EXPECT_EQ(store.replyState, 4);
    EXPECT_TRUE(store.rows.currencies.IsEmpty());
}

TEST_F(QueryAccountTest, AbsentFiguresRepeatThePreviousReply) {
    ASSERT_EQ(Feed("queryaccount|155|A|156|B|"), 0);
    store.accountInfo.tradingLimit = "";  // the store is overwritten from the parser, not merged
    ASSERT_EQ(Feed("queryaccount|156|C|"), 0);
    EXPECT_EQ(store.accountInfo.tradingLimit, "A");
    EXPECT_EQ(store.accountInfo.balance, "C");
    // An empty value counts as present and overwrites the remembered A; leaving tag 155 out would
    // have kept it.
    ASSERT_EQ(Feed("queryaccount|155||"), 0);
    EXPECT_EQ(store.accountInfo.tradingLimit, "");
    EXPECT_EQ(store.accountInfo.id, 3);
}

TEST_F(QueryAccountTest, MalformedRepliesChangeNothing) {
    for (const char* message :
         {"queryaccount|155|A|156|B", "queryaccount|155|A|xyz", "queryaccoun|155|A|", "queryaccount"}) {
        EXPECT_EQ(Feed(message), 1) << message;
        EXPECT_EQ(store.accountInfo.id, 0) << message;
        EXPECT_EQ(store.accountInfo.tradingLimit, "") << message;
        EXPECT_EQ(store.replyState, 0) << message;
    }
    // Two characters after a closed pair are too few to start another one, so this passes, while
    // xyz in the loop above is refused.
    EXPECT_EQ(Feed("queryaccount|155|A|xy"), 0);
    EXPECT_EQ(store.accountInfo.tradingLimit, "A");
}

TEST_F(QueryAccountTest, CounterRunsToThirtyTwoThousandAndOneThenOneAndFromMinusOneToZero) {
    const std::pair<int, int> steps[] = {{0, 1}, {1, 2}, {32000, 32001}, {32001, 1}, {-1, 0}};
    for (auto [before, after] : steps) {
        store.accountInfo.id = before;
        ASSERT_EQ(Feed("queryaccount|155|1|"), 0);
        EXPECT_EQ(store.accountInfo.id, after) << before;
    }
}

}  // namespace
