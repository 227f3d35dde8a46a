/*
 * Runs the same set of tests against two session parsers that differ in message name and in the
 * replyState they leave behind. Replies go through a parser held by the fixture into its store,
 * and the tests follow two kinds of memory: field values that absent tags fall back on, and order
 * type keywords that add up over replies. Both belong to the parser, while the reply counter
 * belongs to the store. A last test outside the fixture checks that neither parser takes the
 * other's name.
 */
#include "parsing/SessionParser.h"

#include <gtest/gtest.h>

#include <memory>

#include "parsing/SessionItsParser.h"
#include "tests/support/ParserHarness.h"
#include "store/StoreRows.h"

namespace {

struct SessionKind {
    const char* name;
    int replyState;
    // A function instead of a finished parser, so that each test gets one with no remembered
    // fields or keywords.
    std::unique_ptr<CReplyParser> (*make)();
};

const SessionKind kKinds[] = {
    {"session", 2, [] { return std::unique_ptr<CReplyParser>(new CSessionParser); }},
    {"session_its", 14, [] { return std::unique_ptr<CReplyParser>(new CSessionItsParser); }},
};

class SessionReplyTest : public ::testing::TestWithParam<SessionKind> {
protected:
    // The joined text is a temporary that lives until the whole expression ends, so the pointer
    // from GetString holds for the duration of the call.
    int Feed(const char* body) { return KxFeed(*parser, store, (CString(GetParam().name) + body).GetString()); }
    // The map stores a granted keyword under itself, so finding the key is not enough; the value
    // has to be the same word.
    bool Granted(const char* keyword) {
        CString value;
        return store.session.orderTypes.Lookup(keyword, value) && value == keyword;
    }

    // GetParam works in a member initializer because gtest sets the parameter before it constructs
    // the fixture.
    std::unique_ptr<CReplyParser> parser = GetParam().make();
    CStoreWithRows store;
};

TEST_P(SessionReplyTest, LaterRepliesRepeatAbsentFieldsAndKeepEveryKeyword) {
    // The message carries no channel, yet the store must show one afterwards. XYZ has a tag in the
    // keyword range but is not a known order type, which is why one keyword is counted and not
    // two.
    ASSERT_EQ(Feed("|39|0|0|S1|13|U1|191|T1|201|OEFAK|202|XYZ|"), 0);
    EXPECT_EQ(store.session.sessionId, "S1");
    EXPECT_EQ(store.session.userId, "U1");
    EXPECT_EQ(store.session.tag191, "T1");
    EXPECT_EQ(store.session.channel, "InternetTrade");
    EXPECT_EQ(store.session.orderTypes.GetCount(), 1);
    EXPECT_TRUE(Granted("OEFAK"));
    EXPECT_EQ(store.session.id, 1);
    EXPECT_EQ(store.replyState, GetParam().replyState);

    ASSERT_EQ(Feed("|0|S2|203|OEAO|"), 0);
    EXPECT_EQ(store.session.sessionId, "S2");
    EXPECT_EQ(store.session.userId, "U1");
    EXPECT_EQ(store.session.tag191, "T1");
    EXPECT_EQ(store.session.orderTypes.GetCount(), 2);
    EXPECT_TRUE(Granted("OEFAK"));
    EXPECT_TRUE(Granted("OEAO"));
    EXPECT_EQ(store.session.id, 2);
}

TEST_P(SessionReplyTest, ClearedStoreGetsBackEveryKeywordCollectedSoFar) {
    ASSERT_EQ(Feed("|201|OEStopL|202|OEMarketOrder|"), 0);
    CStoreWithRows cleared;  // what InitData leaves while the same worker runs on
    ASSERT_EQ(KxFeed(*parser, cleared, (CString(GetParam().name) + "|0|S|201|OEFOK|").GetString()), 0);
    // Two keywords come from the reply fed to the other store and one from this reply. The counter
    // below still reads 1, since it started from the new store's own 0.
    EXPECT_EQ(cleared.session.orderTypes.GetCount(), 3);
    CString value;
    for (const char* keyword : {"OEStopL", "OEMarketOrder", "OEFOK"})
        EXPECT_TRUE(cleared.session.orderTypes.Lookup(keyword, value)) << keyword;
    EXPECT_EQ(cleared.session.id, 1);
}

TEST_P(SessionReplyTest, OnlyTagsAbovePlainRangeCarryKeywords) {
    // Tags 200, 157 and 22 carry real keywords but lie too low, and 201 carries one in the wrong
    // case, so 999 is the one pair that grants something.
    ASSERT_EQ(Feed("|200|OEFAK|157|OEAO|22|OEFOK|999|OEEnhanced|201|oefak|"), 0);
    EXPECT_EQ(store.session.orderTypes.GetCount(), 1);  // case matters, and 200 and below never grant
    EXPECT_TRUE(Granted("OEEnhanced"));
}

TEST_P(SessionReplyTest, OnlyOrderTypesAreCollectedAndEachOnce) {
    for (int i = 0; i < 3; ++i) ASSERT_EQ(Feed("|201|OEFAK|202|XYZ|203|OEFAK|204|oeao|"), 0);
    // The cast reaches the parser's own list, where repeats would pile up unseen: the store's map
    // would hide them by replacing equal keys.
    auto& collected = static_cast<CSessionReplyParser&>(*parser).m_keywords;
    ASSERT_EQ(collected.GetSize(), 1);
    EXPECT_EQ(collected[0], "OEFAK");
    EXPECT_EQ(store.session.orderTypes.GetCount(), 1);
    EXPECT_EQ(store.session.id, 3);
}

TEST_P(SessionReplyTest, MalformedReplyChangesNothing) {
    // The pair 0|S1 is complete and comes before the fault, but the store must not receive even
    // that.
    EXPECT_EQ(Feed("|0|S1|13|U1"), 1);
    EXPECT_EQ(store.session.id, 0);
    EXPECT_EQ(store.session.channel, "");
    EXPECT_EQ(store.replyState, 0);
}

INSTANTIATE_TEST_SUITE_P(BothSessionReplies, SessionReplyTest, ::testing::ValuesIn(kKinds),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(SessionParserTest, EachParserAnswersOnlyToItsOwnName) {
    CSessionParser session;
    CSessionItsParser sessionIts;
    CStoreWithRows store;
    // A test for the beginning of the name would let this through, because session_its starts with
    // session.
    EXPECT_EQ(KxFeed(session, store, "session_its|0|S|"), 1);
    EXPECT_EQ(KxFeed(sessionIts, store, "session|0|S|"), 1);
    EXPECT_EQ(KxFeed(session, store, "Session|0|S|"), 1);
    EXPECT_EQ(store.session.id, 0);
    EXPECT_EQ(session.GetName(), "session");
    EXPECT_EQ(sessionIts.GetName(), "session_its");
}

}  // namespace
