/*
 * Checks how replies are recorded in a store and how a caller finds out which reply came after a
 * given moment. The caller takes a mark, replies then advance the sequence, and the look-up
 * returns the latest expected kind recorded since that mark, or 0 if there is none.
 */
#include "store/ReplyState.h"

#include <gtest/gtest.h>

namespace {

TEST(ReplyStateTest, EachReplyAdvancesTheSequenceAndSetsTheState) {
    CDataStore store;
    EXPECT_EQ(KxReplyMark(store), 0u);
    KxSetReplyState(store, 4);
    KxSetReplyState(store, 7);
    EXPECT_EQ(store.replyState, 7);
    EXPECT_EQ(KxReplyMark(store), 2u);
}

struct LatestCase {
    const char* name;
    std::vector<int> before;  // applied before the mark
    std::vector<int> after;   // applied after it
    int expected;             // of {4, 1, 12}
};

void PrintTo(const LatestCase& c, std::ostream* os) { *os << c.name; }

class LatestReplyTest : public ::testing::TestWithParam<LatestCase> {};

TEST_P(LatestReplyTest, JudgesOnlyRepliesAfterTheMark) {
    CDataStore store;
    for (int kind : GetParam().before) KxSetReplyState(store, kind);
    // The mark must be taken between the two loops, as it alone separates stale replies from new
    // ones.
    const uint64_t mark = KxReplyMark(store);
    for (int kind : GetParam().after) KxSetReplyState(store, kind);
    // The look-up runs with the store's lock held; the replies are recorded before it is taken.
    CLockGuard guard(store.storeLock);
    EXPECT_EQ(KxLatestReplySince(store, mark, {4, 1, 12}), GetParam().expected);
}

// With several expected kinds the latest wins, whatever their order in the list: 1 then 4 gives 4,
// and 4 then 1 gives 1.
INSTANTIATE_TEST_SUITE_P(
    Cases, LatestReplyTest,
    ::testing::Values(LatestCase{"NothingAfter", {4}, {}, 0},                  // a stale reply does not count
                      LatestCase{"UnrelatedAfter", {4}, {7, 3}, 0},            //
                      LatestCase{"ExpectedThenOthers", {}, {4, 7, 7, 13}, 4},  // later replies do not hide it
                      LatestCase{"LaterOfTwo", {}, {1, 4}, 4},                 //
                      LatestCase{"ErrorLast", {4}, {4, 1}, 1},                 //
                      LatestCase{"ZeroAndOutOfRangeNeverCount", {}, {0, 15, -1, 99}, 0}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(ReplyStateTest, OutOfRangeKindsSetTheStateOnly) {
    CDataStore store;
    KxSetReplyState(store, 99);
    EXPECT_EQ(store.replyState, 99);
    EXPECT_EQ(KxReplyMark(store), 0u);
}

TEST(ReplyStateTest, AnErrorReplyKeepsItsCodeAndTextPastTheNextCleanUp) {
    CDataStore store;
    store.errorCode = "77";
    store.errorText = "bad password";
    KxSetReplyState(store, 1);
    store.errorCode = "0";  // the worker clears the fields before the next item
    store.errorText = "";
    // A later reply of another kind must not overwrite the saved error with the cleared fields.
    KxSetReplyState(store, 7);
    EXPECT_EQ(store.applied.errorCode, "77");
    EXPECT_EQ(store.applied.errorText, "bad password");
}

}  // namespace
