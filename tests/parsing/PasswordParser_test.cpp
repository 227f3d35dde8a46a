/*
 * Checks that a password reply stores the value of tag 25, raises changePwd and adds one to
 * dataId, and that a refused reply leaves all three alone.
 */
#include "parsing/PasswordParser.h"

#include <gtest/gtest.h>

#include "tests/support/ParserHarness.h"
#include "store/StoreRows.h"

namespace {

TEST(PasswordParserTest, ReplyStoresThePasswordRaisesTheFlagAndCountsOnce) {
    CPasswordParser parser;
    CStoreWithRows store;
    store.dataId = 32000;  // the wrap is the dispatcher's, not the parser's
    ASSERT_EQ(KxFeed(parser, store, "password|39|0|25|n3w|"), 0);
    EXPECT_EQ(store.accountPwd, "n3w");
    EXPECT_EQ(store.changePwd, 1);
    EXPECT_EQ(store.dataId, 32001);
    EXPECT_EQ(store.replyState, 8);
    EXPECT_EQ(parser.m_text, "");  // tag 25 is the password here

    // Emptied so that the next check proves the second reply writes the password again instead of
    // finding it still there.
    store.accountPwd = "";
    ASSERT_EQ(KxFeed(parser, store, "password|39|0|"), 0);
    EXPECT_EQ(store.accountPwd, "n3w");  // no tag 25: the earlier value again
    EXPECT_EQ(store.dataId, 32002);
}

TEST(PasswordParserTest, RejectedRepliesChangeNothing) {
    CPasswordParser parser;
    CStoreWithRows store;
    // Refused for an unclosed value, another name and a missing separator, in this order.
    for (const char* message : {"password|25|abc", "checkpwd|25|abc|", "password"}) {
        EXPECT_EQ(KxFeed(parser, store, message), 1) << message;
    }
    EXPECT_EQ(store.changePwd, 0);
    EXPECT_EQ(store.dataId, 0);
    EXPECT_EQ(store.accountPwd, "");
}

}  // namespace
