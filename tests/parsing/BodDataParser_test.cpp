/*
 * Feeds "boddata" messages to CBodDataParser and checks the rows and counters they leave in the
 * store. The second field is part/total: part 1 clears the rows, each accepted part appends one,
 * and the part equal to the total records the row count and sets requested. One parser serves all
 * messages of a test, because values of absent tags carry over from message to message.
 */
#include "parsing/BodDataParser.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/support/ParserHarness.h"
#include "store/StoreRows.h"

namespace {

class BodDataTest : public ::testing::Test {
protected:
    int Feed(const char* message) { return KxFeed(parser, store, message); }
    // The rows as "contract,quantity,price" texts.
    std::vector<std::string> Rows() {
        // Joined texts let one comparison cover the contents, number and order of the rows.
        std::vector<std::string> rows;
        store.rows.bodRows.ForEach([&](const USER_QX_DATA::bodPositionItem& row) {
            rows.push_back(row.contract.ToStdString() + "," + row.quantity.ToStdString() + "," +
                           row.price.ToStdString());
        });
        return rows;
    }
    CBodDataParser parser;
    CStoreWithRows store;
};

TEST_F(BodDataTest, PartsBuildTheRowsAndTheLastOneCompletes) {
    ASSERT_EQ(Feed("boddata|1/2|0|A|4|1|115|X|"), 0);
    EXPECT_EQ(Rows(), (std::vector<std::string>{"A,1,X"}));
    // An unfinished answer leaves requested at 0, while id moves on with every accepted part.
    EXPECT_EQ(store.bodPosition.requested, 0);
    EXPECT_EQ(store.bodPosition.id, 1);
    EXPECT_EQ(store.replyState, 10);

    ASSERT_EQ(Feed("boddata|2/2|0|B|4|2|115|Y|"), 0);
    EXPECT_EQ(Rows(), (std::vector<std::string>{"A,1,X", "B,2,Y"}));
    EXPECT_EQ(store.bodPosition.rowCount, 2);
    EXPECT_EQ(store.bodPosition.requested, 1);
    EXPECT_EQ(store.bodPosition.id, 2);

    // Part 1/1 is first and last at once: it drops A and B, adds C and completes, so rowCount
    // falls from 2 to 1.
    ASSERT_EQ(Feed("boddata|1/1|0|C|4|3|115|Z|"), 0);
    EXPECT_EQ(Rows(), (std::vector<std::string>{"C,3,Z"}));
    EXPECT_EQ(store.bodPosition.rowCount, 1);
    EXPECT_EQ(store.bodPosition.requested, 1);
    EXPECT_EQ(store.bodPosition.id, 3);
}

TEST_F(BodDataTest, PartsAreNotCheckedForOrderAndAbsentTagsRepeat) {
    ASSERT_EQ(Feed("boddata|1/3|0|A|4|1|115|X|"), 0);
    ASSERT_EQ(Feed("boddata|1/3|0|B|"), 0);  // part 1 again starts afresh; quantity and price carried
    ASSERT_EQ(Feed("boddata|3/3|0|C|4|9|"), 0);
    // No contract is given, so C is repeated from the part before, as is price X: the new row is
    // "C,8,X".
    ASSERT_EQ(Feed("boddata|2/3|4|8|"), 0);  // after the answer was complete: appended all the same
    EXPECT_EQ(Rows(), (std::vector<std::string>{"B,1,X", "C,9,X", "C,8,X"}));
    EXPECT_EQ(store.bodPosition.requested, 1);
    EXPECT_EQ(store.bodPosition.id, 4);
}

TEST_F(BodDataTest, PartCountersWithoutSlashAppendButNeverStartOrComplete) {
    // Planted so that a wrongly triggered clearing would show; with an empty list the first
    // message could not reveal it.
    USER_QX_DATA::bodPositionItem old{"OLD", "0", "0"};
    store.rows.bodRows.Add(old);
    const char* messages[] = {"boddata|2|0|A|", "boddata|0|0|B|", "boddata||0|C|"};
    for (const char* message : messages) ASSERT_EQ(Feed(message), 0) << message;
    EXPECT_EQ(Rows(), (std::vector<std::string>{"OLD,0,0", "A,,", "B,,", "C,,"}));
    EXPECT_EQ(store.bodPosition.requested, 0);  // part 0 of 0 does not complete an answer
    EXPECT_EQ(store.bodPosition.rowCount, 0);
}

TEST_F(BodDataTest, CounterWrapsAndMalformedPartsChangeNothing) {
    // The next accepted part turns 32001 into 1, not 32002, so a later id can be smaller than an
    // earlier one.
    store.bodPosition.id = 32001;
    ASSERT_EQ(Feed("boddata|1/2|0|A|"), 0);
    EXPECT_EQ(store.bodPosition.id, 1);
    // Each lacks a closing separator or fields. Had the first been accepted, its 1/1 would have
    // replaced the rows and set requested, so the checks below show that refusal comes before any
    // change.
    for (const char* message : {"boddata|1/1|0|A", "boddata|1/1", "boddata"}) EXPECT_EQ(Feed(message), 1) << message;
    EXPECT_EQ(Rows(), (std::vector<std::string>{"A,,"}));
    EXPECT_EQ(store.bodPosition.requested, 0);
    EXPECT_EQ(store.bodPosition.id, 1);
}

}  // namespace
