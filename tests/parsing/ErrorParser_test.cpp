/*
 * Checks how an error reply is published to the store and which earlier results it wipes. Tag 9
 * carries the kind, tag 39 the code and tag 25 the text; code 130 resets the results of the kind
 * named. The parser keeps these values between messages, so the fixture tests can show carry-over,
 * while the table test builds a new parser and store for each case.
 */
#include "parsing/ErrorParser.h"

#include <gtest/gtest.h>

#include "tests/support/ParserHarness.h"
#include "store/StoreRows.h"

namespace {

// Sets every result an error can reset, so each reset shows alone.
void FillResults(CStoreWithRows& store) {
    // Published and pending rows are filled separately, because a reset must empty the first and
    // leave the second.
    USER_QX_DATA::positionItem held{"IF", "1", "2"}, pending{"IH", "3", "4"};
    store.rows.positionRows.Add(held);
    store.rows.positionPending.Add(pending);
    store.position.rowCount = 1;
    // The ids and the requested flag get values that no reset writes: a reset leaves 0 in
    // position.id and -1 in the other two.
    store.position.id = 5;
    store.accountInfo.id = 6;
    store.bodPosition.requested = 1;
}

// A store whose resettable results are all set, so each reset shows alone.
class ErrorParserTest : public ::testing::Test {
protected:
    void SetUp() override { FillResults(store); }
    int Feed(const char* message) { return KxFeed(parser, store, message); }
    bool PositionsReset() { return store.rows.positionRows.IsEmpty() && store.position.id == 0; }

    CErrorParser parser;
    CStoreWithRows store;
};

TEST_F(ErrorParserTest, ErrorIsPublishedAsReceived) {
    ASSERT_EQ(Feed("error|9|position|39|130|25|none|"), 0);
    // The kind goes out before the code 130 handling upper-cases it, so the first error still
    // shows it in lower case.
    EXPECT_EQ(store.errorType, "position");
    EXPECT_EQ(store.errorCode, "130");
    EXPECT_EQ(store.errorText, "none");
    EXPECT_EQ(store.replyState, 1);
}

// What is expected after one error: accountId 6 and requested 1 mean untouched, -1 means reset.
struct ResetCase {
    const char* message;
    bool positions;
    int accountId;
    int requested;
};

TEST(ErrorParserResetTest, CodeOneThirtyResetsTheResultsOfTheKindNamed) {
    // Kinds match in either case but not with a leading space. The code 130x counts as 130, while
    // x130 does not.
    const ResetCase cases[] = {
        {"error|9|position|39|130|25|none|", true, 6, 1}, {"error|9|POSITION|39|130|", true, 6, 1},
        {"error|9|QueryAccount|39|130|", false, -1, 1},   {"error|9|BODDATA|39|130|", false, 6, -1},
        {"error|9|boddata|39|130x|", false, 6, -1},  // the code is read by its leading integer
        {"error|9|POSITION|39|131|", false, 6, 1},        {"error|9|POSITION|39|x130|", false, 6, 1},
        {"error|9|ORDER|39|130|", false, 6, 1},           {"error|9| POSITION|39|130|", false, 6, 1},
    };
    for (const ResetCase& c : cases) {
        CErrorParser parser;
        CStoreWithRows store;
        FillResults(store);
        ASSERT_EQ(KxFeed(parser, store, c.message), 0) << c.message;
        EXPECT_EQ(store.replyState, 1) << c.message;
        EXPECT_EQ(store.rows.positionRows.IsEmpty(), c.positions) << c.message;
        EXPECT_EQ(store.position.id, c.positions ? 0 : 5) << c.message;
        EXPECT_EQ(store.rows.positionPending.GetSize(), 1) << c.message;  // pages in flight stay
        EXPECT_EQ(store.position.rowCount, 1) << c.message;
        EXPECT_EQ(store.accountInfo.id, c.accountId) << c.message;
        EXPECT_EQ(store.bodPosition.requested, c.requested) << c.message;
    }
}

TEST_F(ErrorParserTest, AbsentKindAndCodeRepeatTheEarlierOnes) {
    ASSERT_EQ(Feed("error|9|position|39|130|25|none|"), 0);
    // The first error has emptied the positions, so they are filled again to make a later reset
    // visible.
    FillResults(store);
    ASSERT_EQ(Feed("error|39|5|25|bad|"), 0);
    EXPECT_EQ(store.errorType, "POSITION");  // the kind as upper-cased by the code 130 handling
    EXPECT_EQ(store.errorCode, "5");
    EXPECT_FALSE(PositionsReset());
    ASSERT_EQ(Feed("error|25|again|"), 0);  // code 5 repeated: no reset
    EXPECT_FALSE(PositionsReset());
    ASSERT_EQ(Feed("error|39|130|"), 0);  // kind repeated: the reset repeats
    EXPECT_TRUE(PositionsReset());
    // The last message has no tag 25, so the text of the one before is published again.
    EXPECT_EQ(store.errorText, "again");
}

TEST_F(ErrorParserTest, MalformedErrorPublishesNothing) {
    EXPECT_EQ(Feed("error|9|position|39|130|25|none"), 1);
    EXPECT_EQ(store.errorType, "");
    // An empty kind and the code "0" are what the store holds before any error.
    EXPECT_EQ(store.errorCode, "0");
    EXPECT_EQ(store.replyState, 0);
    EXPECT_EQ(store.position.id, 5);
}

}  // namespace
