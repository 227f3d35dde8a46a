/*
 * Runs logout and disconnect notices through the one parser class that handles both and checks
 * that an accepted notice raises kickOut.
 */
#include "parsing/LogoutParser.h"

#include <gtest/gtest.h>

#include "tests/support/ParserHarness.h"
#include "store/StoreRows.h"

namespace {

struct LogoutCase {
    int disconnect;
    const char* message;
    int result;
    int kickOut;
};

TEST(LogoutParserTest, BothNoticesRaiseKickOutAndLeaveReplyState) {
    const LogoutCase cases[] = {
        {0, "logout|", 0, 1},          {0, "logout|39|0|25|bye|", 0, 1},
        {1, "disconnect|39|7|", 0, 1}, {1, "disconnect|", 0, 1},
        {0, "disconnect|", 1, 0},      {1, "logout|", 1, 0},
        {0, "logout|39|7", 1, 0},      {0, "logout", 1, 0},
    };
    for (const LogoutCase& c : cases) {
        CLogoutParser parser;
        // Must be set before feeding: 0 accepts only the name logout and 1 only disconnect, so the
        // same text passes or fails by this flag.
        parser.m_disconnect = c.disconnect;
        CStoreWithRows store;
        // A value other than the initial 0, so that any write to the reply state would show.
        store.replyState = 5;
        EXPECT_EQ(KxFeed(parser, store, c.message), c.result) << c.message;
        EXPECT_EQ(store.kickOut, c.kickOut) << c.message;
        EXPECT_EQ(store.replyState, 5) << c.message;
    }
}

}  // namespace
