#include "parsing/PositionParser.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/support/ParserFeed.h"
#include "store/StoreRows.h"

namespace {

using Messages = std::vector<std::string>;
using Contracts = std::vector<std::string>;

Contracts ContractsOf(const CSharedRows<USER_QX_DATA::positionItem>& rows) {
    Contracts contracts;
    rows.ForEach([&](const USER_QX_DATA::positionItem& item) { contracts.push_back(item.contract.ToStdString()); });
    return contracts;
}

struct PageCase {
    const char* name;
    Messages pages;
    Contracts rows;
    Contracts pending;
    int id;
    int rowCount;
};

void PrintTo(const PageCase& c, std::ostream* os) { *os << c.name; }

class PositionPages : public ::testing::TestWithParam<PageCase> {};

TEST_P(PositionPages, PublishOnlyCompleteReplies) {
    const PageCase& c = GetParam();
    CPositionParser parser;
    CStoreWithRows store;
    for (int result : KxFeedParser(parser, store, c.pages)) EXPECT_EQ(result, 0);
    EXPECT_EQ(ContractsOf(store.rows.positionRows), c.rows);
    EXPECT_EQ(ContractsOf(store.rows.positionPending), c.pending);
    EXPECT_EQ(store.position.id, c.id);
    EXPECT_EQ(store.position.rowCount, c.rowCount);
    EXPECT_EQ(store.replyState, 3);
}

INSTANTIATE_TEST_SUITE_P(
    Sequences, PositionPages,
    ::testing::Values(
        PageCase{"IncompleteReplyNotPublished", {"position|1/3|0|A|", "position|2/3|0|B|"}, {}, {"A", "B"}, 0, 0},
        PageCase{"ThreePagesPublishOnce",
                 {"position|1/3|0|A|", "position|2/3|0|B|", "position|3/3|0|C|"},
                 {"A", "B", "C"},
                 {"A", "B", "C"},
                 1,
                 3},
        PageCase{"SinglePage", {"position|1/1|0|A|"}, {"A"}, {"A"}, 1, 1},
        PageCase{"NewReplyKeepsOldListUntilComplete", {"position|1/1|0|A|", "position|1/2|0|B|"}, {"A"}, {"B"}, 1, 1},
        PageCase{"LastPageWithoutFirstAppendsToPrevious",
                 {"position|1/1|0|A|", "position|2/2|0|B|"},
                 {"A", "B"},
                 {"A", "B"},
                 2,
                 2},
        PageCase{"ZeroOfZeroPublishesAtOnce", {"position|1/2|0|A|", "position|0/0|0|B|"}, {"A", "B"}, {"A", "B"}, 1, 0},
        PageCase{"CounterWithoutSlashIsATotal", {"position|2|0|A|"}, {}, {"A"}, 0, 0},
        // Last pages with no first page: each publishes everything gathered so far.
        PageCase{"ZeroTotalsKeepGathering",
                 {"position|0|0|A|", "position|0|0|B|", "position|0/0|0|C|"},
                 {"A", "B", "C"},
                 {"A", "B", "C"},
                 3,
                 0},
        // A new reply as long as the published one, then its last page: all of it, none of the old.
        PageCase{"AReplyOfTheSameLengthReplacesTheOld",
                 {"position|1/2|0|A|", "position|2/2|0|B|", "position|1/3|0|C|", "position|2/3|0|D|",
                  "position|3/3|0|E|"},
                 {"C", "D", "E"},
                 {"C", "D", "E"},
                 2,
                 3},
        PageCase{"APageBetweenLastPagesIsPublishedWithThem",
                 {"position|0|0|A|", "position|1/3|0|B|", "position|0|0|C|"},
                 {"B", "C"},
                 {"B", "C"},
                 2,
                 0}),
    [](const auto& info) { return std::string(info.param.name); });

// An error reply clears the published rows and keeps the pending ones: the
// next last page publishes all the pending rows again, not only its own.
TEST(PositionParser, LastPagesAfterTheRowsWereClearedPublishEverythingPending) {
    CPositionParser parser;
    CStoreWithRows store;
    KxFeedParser(parser, store, {"position|0|0|A|", "position|0|0|B|"});
    store.rows.positionRows.RemoveAll();
    KxFeedParser(parser, store, {"position|0|0|C|"});
    EXPECT_EQ(ContractsOf(store.rows.positionRows), (Contracts{"A", "B", "C"}));
    // Another store with the same parser starts from its own rows.
    CStoreWithRows other;
    KxFeedParser(parser, other, {"position|0|0|D|"});
    EXPECT_EQ(ContractsOf(other.rows.positionRows), Contracts{"D"});
    KxFeedParser(parser, store, {"position|0|0|E|"});
    EXPECT_EQ(ContractsOf(store.rows.positionRows), (Contracts{"A", "B", "C", "E"}));
}

// The published rows are the pending ones by reference: a snapshot taken of
// them (as GetPosition takes one under the lock) keeps exactly the rows it
// saw while later pages are added to, restart and republish the list.
TEST(PositionParser, ASnapshotKeepsItsRowsWhileLaterPagesArrive) {
    CPositionParser parser;
    CStoreWithRows store;
    KxFeedParser(parser, store, {"position|0|0|A|", "position|0|0|B|"});
    const CSharedRows<USER_QX_DATA::positionItem> first = store.rows.positionRows;
    KxFeedParser(parser, store, {"position|0|0|C|"});  // a last page: appended to the shared rows
    const CSharedRows<USER_QX_DATA::positionItem> second = store.rows.positionRows;
    KxFeedParser(parser, store, {"position|1/2|0|D|"});  // a new reply starts: published rows stay
    EXPECT_EQ(ContractsOf(store.rows.positionRows), (Contracts{"A", "B", "C"}));
    KxFeedParser(parser, store, {"position|2/2|0|E|"});
    EXPECT_EQ(ContractsOf(first), (Contracts{"A", "B"}));
    EXPECT_EQ(ContractsOf(second), (Contracts{"A", "B", "C"}));
    EXPECT_EQ(ContractsOf(store.rows.positionRows), (Contracts{"D", "E"}));
    EXPECT_EQ(ContractsOf(store.rows.positionPending), (Contracts{"D", "E"}));
}

TEST(PositionParser, MissingTagRepeatsThePreviousPage) {
    CPositionParser parser;
    CStoreWithRows store;
    KxFeedParser(parser, store, {"position|1/2|0|A|38|x|4|10|115|99.5|", "position|2/2|0|B|4|-3|"});
    ASSERT_EQ(store.rows.positionRows.GetSize(), 2);
    const USER_QX_DATA::positionItem& second = store.rows.positionRows[1];
    EXPECT_EQ(second.contract, "B");
    EXPECT_EQ(second.quantity, "-3");
    EXPECT_EQ(second.price, "99.5");
    EXPECT_EQ(parser.values.tag38, "x");
}

TEST(PositionParser, RejectsOtherNamesAndUnclosedTokens) {
    for (const char* message :
         {"positions|1/1|0|A|", "querytrade|1/1|0|A|", "position", "position|1/1", "position|1/1|0|A", "|1/1|0|A|"}) {
        CPositionParser parser;
        CStoreWithRows store;
        EXPECT_EQ(parser.Parse(message), 1) << message;
    }
}

TEST(PositionParser, CounterWraps) {
    CPositionParser parser;
    CStoreWithRows store;
    store.position.id = 32000;
    KxFeedParser(parser, store, {"position|1/1|0|A|"});
    EXPECT_EQ(store.position.id, 32001);
    KxFeedParser(parser, store, {"position|1/1|0|A|"});
    EXPECT_EQ(store.position.id, 1);
}

}  // namespace
