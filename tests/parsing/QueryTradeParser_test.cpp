/*
 * Checks how trade replies that arrive in pages build up the row list, and when the query counter
 * moves. The token after the name reads part/total: part 1 starts the list again, other parts add
 * to it, and the counter goes up when part and total are equal. Parser and store are kept across
 * the messages of a test, because missing tags are filled from the message before and the counter
 * lives in the store.
 */
#include "parsing/QueryTradeParser.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/support/ParserFeed.h"
#include "store/StoreRows.h"

namespace {

std::vector<std::string> ContractsOf(const CStoreWithRows& store) {
    std::vector<std::string> contracts;
    store.rows.tradeRows.ForEach([&](const USER_QX_DATA::tradeItem& item) { contracts.push_back(item.contract.ToStdString()); });
    return contracts;
}

// Fills are visible page by page; the counter announces only complete replies.
TEST(QueryTradeParser, PagesGrowTheListAndCountOnce) {
    struct Step {
        const char* page;
        std::vector<std::string> rows;
        int id;
        int rowCount;
    };
    // The steps build on one another, so their order matters. For example 1/1 throws away A, B and
    // C and leaves D with id 3, while 0/0 is not part 1 and so adds E, yet its equal numbers still
    // raise id to 4.
    const Step steps[] = {
        {"querytrade|1/2|0|A|", {"A"}, 0, 2},           {"querytrade|2/2|0|B|", {"A", "B"}, 1, 2},
        {"querytrade|2/2|0|C|", {"A", "B", "C"}, 2, 2},  // a reply that starts past page 1 appends
        {"querytrade|1/1|0|D|", {"D"}, 3, 1},           {"querytrade|0/0|0|E|", {"D", "E"}, 4, 0},
    };
    CQueryTradeParser parser;
    CStoreWithRows store;
    for (const Step& step : steps) {
        ASSERT_EQ(KxFeedParser(parser, store, {step.page})[0], 0) << step.page;
        EXPECT_EQ(ContractsOf(store), step.rows) << step.page;
        EXPECT_EQ(store.tradeQuery.id, step.id) << step.page;
        EXPECT_EQ(store.tradeQuery.rowCount, step.rowCount) << step.page;
        EXPECT_EQ(store.replyState, 11) << step.page;
    }
}

TEST(QueryTradeParser, FillCarriesAllTenTagsAndRepeatsMissingOnes) {
    CQueryTradeParser parser;
    CStoreWithRows store;
    // The second message leaves out tags 3 and 10, so its row must show price 4100.25 and account
    // ACC1 from the first. Tag 99 is accepted and skipped.
    KxFeedParser(parser, store,
                 {"querytrade|1/2|0|ES|3|4100.25|4|2|5|a|7|b|8|c|10|ACC1|11|0|13|d|33|e|99|skipped|",
                  "querytrade|2/2|0|NQ|4|1|11|1|"});
    ASSERT_EQ(store.rows.tradeRows.GetSize(), 2);
    const USER_QX_DATA::tradeItem& first = store.rows.tradeRows[0];
    EXPECT_EQ(first.price, "4100.25");
    EXPECT_EQ(first.account, "ACC1");
    EXPECT_EQ(first.tag33, "e");
    const USER_QX_DATA::tradeItem& second = store.rows.tradeRows[1];
    EXPECT_EQ(second.contract, "NQ");
    EXPECT_EQ(second.side, "1");
    EXPECT_EQ(second.price, "4100.25");
    EXPECT_EQ(second.account, "ACC1");
}

// The wrap is checked on every page, so an incomplete page after 32001 reads 0.
TEST(QueryTradeParser, CounterWrapsOnAnyPage) {
    CQueryTradeParser parser;
    CStoreWithRows store;
    store.tradeQuery.id = 32000;
    KxFeedParser(parser, store, {"querytrade|1/1|0|A|"});
    EXPECT_EQ(store.tradeQuery.id, 32001);
    KxFeedParser(parser, store, {"querytrade|1/2|0|A|"});
    EXPECT_EQ(store.tradeQuery.id, 0);
    // Part equals total again, so the counter goes from the wrapped 0 to 1.
    KxFeedParser(parser, store, {"querytrade|2/2|0|B|"});
    EXPECT_EQ(store.tradeQuery.id, 1);
}

TEST(QueryTradeParser, RejectsOtherNames) {
    CQueryTradeParser parser;
    EXPECT_EQ(parser.Parse("history|1/1|0|A|"), 1);
    EXPECT_EQ(parser.Parse("querytrade|1/1|0|A"), 1);
    // Differs from the refused message before it by the closing bar alone, and shows that a
    // refusal does not block the parser.
    EXPECT_EQ(parser.Parse("querytrade|1/1|0|A|"), 0);
}

}  // namespace
