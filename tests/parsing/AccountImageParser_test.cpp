#include "parsing/AccountImageParser.h"

#include <gtest/gtest.h>

#include <string>

#include "tests/support/ParserHarness.h"
#include "store/StoreRows.h"

namespace {

class AccountImageTest : public ::testing::Test {
protected:
    int Feed(const char* message) { return KxFeed(parser, store, message); }
    const CQX_Currency& Entry(int i) { return store.rows.currencies[i]; }
    CAccountImageParser parser;
    CStoreWithRows store;
};

TEST_F(AccountImageTest, OneEntryPerCurrencyReplacedInPlace) {
    ASSERT_EQ(Feed("image|ACCT|23|USD|155|1|"), 0);
    ASSERT_EQ(Feed("image|ACCT|23|HKD|155|2|"), 0);
    ASSERT_EQ(Feed("image|ACCT|23|USD|155|3|"), 0);
    ASSERT_EQ(store.rows.currencies.GetSize(), 2);
    EXPECT_EQ(Entry(0).currency, "USD");
    EXPECT_EQ(Entry(0).tradingLimit, "3");
    EXPECT_EQ(Entry(1).currency, "HKD");
    EXPECT_EQ(Entry(1).tradingLimit, "2");
    EXPECT_EQ(store.accountInfo.id, 3);
    EXPECT_EQ(store.replyState, 4);
    EXPECT_EQ(store.accountInfo.tradingLimit, "");  // the summary is not touched
}

TEST_F(AccountImageTest, EveryFigureReachesItsMember) {
    ASSERT_EQ(Feed("image|ACCT_1|186|a|185|b|156|c|155|d|604|e|996|f|606|g|468|h|607|i|23|EUR|"), 0);
    const CQX_Currency& e = Entry(0);
    const CString got[] = {e.tag186, e.tag185, e.balance,         e.tradingLimit, e.tag604,
                           e.tag996, e.tag606, e.webTradingLimit, e.tag607,       e.currency};
    const char* want[] = {"a", "b", "c", "d", "e", "f", "g", "h", "i", "EUR"};
    for (int i = 0; i < 10; ++i) EXPECT_EQ(got[i], want[i]) << i;
}

TEST_F(AccountImageTest, AbsentCurrencyRepeatsThePreviousOneAndEmptyMatchesEmpty) {
    ASSERT_EQ(Feed("image|ACCT|155|1|"), 0);  // no currency yet: the empty code
    ASSERT_EQ(Feed("image|ACCT|155|2|"), 0);
    ASSERT_EQ(store.rows.currencies.GetSize(), 1);
    EXPECT_EQ(Entry(0).tradingLimit, "2");
    ASSERT_EQ(Feed("image|ACCT|23|JPY|"), 0);
    ASSERT_EQ(Feed("image|ACCT|156|9|"), 0);  // still JPY, with the limit carried over
    ASSERT_EQ(store.rows.currencies.GetSize(), 2);
    EXPECT_EQ(Entry(1).currency, "JPY");
    EXPECT_EQ(Entry(1).tradingLimit, "2");
    EXPECT_EQ(Entry(1).balance, "9");
}

TEST_F(AccountImageTest, HeaderMustBeginWithAcct) {
    for (const char* message : {"image|ACC|23|USD|", "image|acct|23|USD|", "image|XACCT|23|USD|", "image||23|USD|",
                                "image|ACCT", "image|ACCT|23|USD", "image"}) {
        EXPECT_EQ(Feed(message), 1) << message;
    }
    EXPECT_TRUE(store.rows.currencies.IsEmpty());
    EXPECT_EQ(store.accountInfo.id, 0);
    EXPECT_EQ(store.replyState, 0);
}

// The parser remembers where each currency sits; a list emptied or swapped
// behind its back must not send an image to a stale row or duplicate a code.
TEST_F(AccountImageTest, FindsItsRowAfterTheListChangedBehindIt) {
    for (const char* code : {"USD", "HKD", "JPY"}) ASSERT_EQ(Feed((std::string("image|ACCT|23|") + code + "|155|1|").c_str()), 0);
    store.rows.currencies.RemoveAll();
    ASSERT_EQ(Feed("image|ACCT|23|JPY|155|2|"), 0);
    ASSERT_EQ(Feed("image|ACCT|23|USD|155|3|"), 0);
    ASSERT_EQ(Feed("image|ACCT|23|JPY|155|4|"), 0);
    ASSERT_EQ(store.rows.currencies.GetSize(), 2);
    EXPECT_EQ(Entry(0).currency, "JPY");
    EXPECT_EQ(Entry(0).tradingLimit, "4");
    EXPECT_EQ(Entry(1).currency, "USD");

    CStoreWithRows other;  // same size, other codes: the index of the first list must not be used
    CQX_Currency planted;
    for (const char* code : {"EUR", "JPY"}) {
        planted.currency = code;
        other.rows.currencies.Add(planted);
    }
    ASSERT_EQ(KxFeed(parser, other, "image|ACCT|23|JPY|155|5|"), 0);
    ASSERT_EQ(other.rows.currencies.GetSize(), 2);
    EXPECT_EQ(other.rows.currencies[1].tradingLimit, "5");
    EXPECT_EQ(other.rows.currencies[0].tradingLimit, "");
}

// A reference to the rows (what GetAccount takes under the lock) keeps the
// figures it saw when a later image replaces its currency's row.
TEST_F(AccountImageTest, ASnapshotKeepsTheFiguresItSaw) {
    ASSERT_EQ(Feed("image|ACCT|23|USD|155|1|"), 0);
    ASSERT_EQ(Feed("image|ACCT|23|HKD|155|2|"), 0);
    const CSharedRows<CQX_Currency> seen = store.rows.currencies;
    ASSERT_EQ(Feed("image|ACCT|23|USD|155|3|"), 0);
    ASSERT_EQ(Feed("image|ACCT|23|JPY|155|4|"), 0);
    ASSERT_EQ(seen.GetSize(), 2);
    EXPECT_EQ(seen[0].tradingLimit, "1");
    ASSERT_EQ(store.rows.currencies.GetSize(), 3);
    EXPECT_EQ(Entry(0).tradingLimit, "3");
    EXPECT_EQ(Entry(2).currency, "JPY");
}

// Many distinct codes: every one gets its own row and a repeat finds it.
TEST_F(AccountImageTest, ManyCurrenciesEachKeepOneRow) {
    constexpr int kCodes = 20000;
    for (int round = 0; round < 2; ++round)
        for (int i = 0; i < kCodes; ++i)
            ASSERT_EQ(Feed(("image|ACCT|23|C" + std::to_string(i) + "|155|" + std::to_string(round) + "|").c_str()), 0);
    ASSERT_EQ(store.rows.currencies.GetSize(), kCodes);
    EXPECT_EQ(Entry(kCodes - 1).currency, ("C" + std::to_string(kCodes - 1)).c_str());
    EXPECT_EQ(Entry(kCodes - 1).tradingLimit, "1");
    EXPECT_EQ(Entry(0).tradingLimit, "1");
}

}  // namespace
