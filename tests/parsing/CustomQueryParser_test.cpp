/*
 * Feeds custom query replies to one parser and checks what reaches the store: margin ratios go
 * into ratioMap, account info sets accountType, and another query name leaves both alone. Feed
 * gives 0 for an accepted message and 1 for a refused one. GoogleTest builds a new fixture per
 * test, so messages build on each other only within a test.
 */
#include "parsing/CustomQueryParser.h"

#include <gtest/gtest.h>

#include "tests/support/ParserHarness.h"
#include "store/StoreRows.h"

namespace {

class CustomQueryTest : public ::testing::Test {
protected:
    int Feed(const char* message) { return KxFeed(parser, store, message); }
    CString Ratio(const char* key) {
        // Starts as a text no fed ratio has, so a failed lookup cannot pass for a stored or an
        // empty ratio.
        CString value = "(none)";
        store.ratioMap.Lookup(key, value);
        return value;
    }
    CCustomQueryParser parser;
    CStoreWithRows store;
};

TEST_F(CustomQueryTest, MarginRatioAnswersSetOneEntryEach) {
    ASSERT_EQ(Feed("customquery|1/1|457|GetMarginRatio|0|IF|609|0.12|"), 0);
    EXPECT_EQ(Ratio("IF"), "0.12");
    EXPECT_EQ(store.replyState, 9);
    ASSERT_EQ(Feed("customquery|1/1|457|GetMarginRatio|0|IF|609|0.2|"), 0);
    ASSERT_EQ(Feed("customquery|1/3|0|IC|609|0.3|"), 0);  // query name kept from before
    EXPECT_EQ(Ratio("IF"), "0.2");
    EXPECT_EQ(Ratio("IC"), "0.3");
    // IF came twice and IC once: 0.2 replaced 0.12 under the same key, so two entries remain, not
    // three.
    EXPECT_EQ(store.ratioMap.GetCount(), 2);
    EXPECT_EQ(store.accountType, -1);
}

TEST_F(CustomQueryTest, LaterPartsAreRejectedAndLeaveNothingBehind) {
    for (const char* message :
         {"customquery|2/2|457|GetMarginRatio|0|IH|609|0.15|", "customquery|1|457|GetMarginRatio|0|IH|609|0.15|",
          "customquery|0/1|457|GetMarginRatio|0|IH|609|0.15|"}) {
        EXPECT_EQ(Feed(message), 1) << message;
    }
    EXPECT_EQ(store.replyState, 0);
    EXPECT_EQ(store.ratioMap.GetCount(), 0);
    EXPECT_EQ(parser.m_key, "");  // a refused part does not seed the next answer
}

TEST_F(CustomQueryTest, EmptyKeyOrRatioOnlySetsTheReplyState) {
    ASSERT_EQ(Feed("customquery|1/1|457|GetMarginRatio|0||609|0.1|"), 0);
    ASSERT_EQ(Feed("customquery|1/1|457|GetMarginRatio|0|IF|609||"), 0);
    EXPECT_EQ(store.ratioMap.GetCount(), 0);
    EXPECT_EQ(store.replyState, 9);
}

TEST_F(CustomQueryTest, AccountInfoSetsTheAccountTypeByTheLeadingInteger) {
    // The cases share one store, so the x case must overwrite the 2 left before it with 0.
    const std::pair<const char*, int> cases[] = {{"customquery|1/1|457|GetAccountInfo|11|2|", 2},
                                                 {"customquery|1/1|457|GetAccountInfo|11|x|", 0},
                                                 {"customquery|1/1|457|GetAccountInfo|11|7b|", 7}};
    for (auto [message, type] : cases) {
        ASSERT_EQ(Feed(message), 0) << message;
        EXPECT_EQ(store.accountType, type) << message;
    }
    EXPECT_EQ(store.ratioMap.GetCount(), 0);
}

TEST_F(CustomQueryTest, OtherQueriesOnlySetTheReplyState) {
    // Carries a full ratio (tags 0 and 609) and an account type (tag 11), so only the query name
    // keeps them out.
    ASSERT_EQ(Feed("customquery|1/1|457|Other|0|IF|609|1|11|3|"), 0);
    EXPECT_EQ(store.replyState, 9);
    EXPECT_EQ(store.ratioMap.GetCount(), 0);
    EXPECT_EQ(store.accountType, -1);
    EXPECT_EQ(Feed("customquery|1/1|457|GetMarginRatio|0|IF"), 1);  // malformed
    EXPECT_EQ(store.ratioMap.GetCount(), 0);
}

}  // namespace
