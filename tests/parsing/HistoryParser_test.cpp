/*
 * Feeds history pages and checks the list, its counter and its flag after each. Every accepted
 * page is published at once, without waiting for the last one, and a first page drops the rows of
 * the reply before. Pages of one reply must go through the same parser and store, since rows
 * gather and absent tags repeat earlier values.
 */
#include "parsing/HistoryParser.h"

#include <gtest/gtest.h>

#include "tests/support/ParserFeed.h"
#include "store/StoreRows.h"

namespace {

TEST(HistoryParser, EveryPageCountsAndRaisesTheFlag) {
    CHistoryParser parser;
    CStoreWithRows store;
    KxFeedParser(parser, store, {"history|1/2|6|A|"});
    EXPECT_EQ(store.rows.historyRows.GetSize(), 1);
    EXPECT_EQ(store.orderHistory.id, 1);
    // The total comes from the counter 1/2, so it is already 2 while the list holds one row.
    EXPECT_EQ(store.orderHistory.rowCount, 2);
    store.orderHistory.historyFlag = 0;  // the host marks the list as seen
    KxFeedParser(parser, store, {"history|2/2|6|B|"});
    EXPECT_EQ(store.rows.historyRows.GetSize(), 2);
    EXPECT_EQ(store.orderHistory.id, 2);
    EXPECT_EQ(store.orderHistory.historyFlag, 1);
    EXPECT_EQ(store.replyState, 5);

    KxFeedParser(parser, store, {"history|1/1|6|C|"});  // the next reply starts a new list
    ASSERT_EQ(store.rows.historyRows.GetSize(), 1);
    EXPECT_EQ(store.rows.historyRows[0].orderNo, "C");
    // The counter goes on across replies: three pages give 3, although the list has restarted with
    // one row.
    EXPECT_EQ(store.orderHistory.id, 3);
}

TEST(HistoryParser, Tag400FillsBothMembersAndSpareStaysEmpty) {
    CHistoryParser parser;
    CStoreWithRows store;
    KxFeedParser(
        parser, store,
        {"history|1/2|0|ES|4|3|3|4100|400|T1|5|4|6|77|11|1|33|a|34|3|134|b|42|c|", "history|2/2|0|NQ|400|T2|6|78|"});
    ASSERT_EQ(store.rows.historyRows.GetSize(), 2);
    const USER_QX_DATA::historyItem& first = store.rows.historyRows[0];
    EXPECT_EQ(first.tag400, "T1");
    EXPECT_EQ(first.tag400Repeat, "T1");
    EXPECT_EQ(first.tag134, "b");
    EXPECT_EQ(first.spare, "");
    const USER_QX_DATA::historyItem& second = store.rows.historyRows[1];
    EXPECT_EQ(second.tag400, "T2");
    EXPECT_EQ(second.tag400Repeat, "T2");
    EXPECT_EQ(second.tag42, "c");  // absent: the previous message's value
    EXPECT_EQ(second.orderNo, "78");
}

TEST(HistoryParser, CounterWrapsAndOtherNamesAreRejected) {
    CHistoryParser parser;
    CStoreWithRows store;
    // 32001 is the highest value the counter takes, so the next page sets it to 1.
    store.orderHistory.id = 32001;
    KxFeedParser(parser, store, {"history|1/3|6|A|"});
    EXPECT_EQ(store.orderHistory.id, 1);
    // The layout is valid here and only the name differs; the next message has the right name but
    // an unclosed value.
    EXPECT_EQ(parser.Parse("querytrade|1/1|6|A|"), 1);
    EXPECT_EQ(parser.Parse("history|1/1|6|A"), 1);
}

}  // namespace
