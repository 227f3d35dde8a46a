/*
 * Drives order images through Parse and Apply and checks the order book, the calculation result
 * and the rejected order they lead to. Parse picks the kind from the second token and collects the
 * tag values; Apply, called only after Parse returned 0, writes them to the part of the store for
 * that kind. Order images start from blank values, while the other two kinds keep earlier ones, so
 * many tests feed several messages to one parser. The last test shares the store between two
 * threads and reads it under its locks.
 */
#include "parsing/OrderImageParser.h"

#include <gtest/gtest.h>

#include <atomic>
#include <string>
#include <thread>
#include <vector>

#include "tests/support/ParserFeed.h"
#include "store/StoreRows.h"

namespace {

using Messages = std::vector<std::string>;

// The members a case looks at, one row per order.
struct RowView {
    std::string orderNo, status, tag41, tag1118, contract;
    // Needed so that EXPECT_EQ can compare whole vectors of rows.
    bool operator==(const RowView&) const = default;
};

// Copies the rows in list order as standard strings, so a comparison checks the position of each
// order as well as its values.
std::vector<RowView> Book(const CStoreWithRows& store) {
    std::vector<RowView> rows;
    store.rows.orderRows.ForEach([&](const USER_QX_DATA::orderItem& item) {
        rows.push_back({item.orderNo.ToStdString(), item.status.ToStdString(), item.tag41.ToStdString(),
                        item.tag1118.ToStdString(), item.contract.ToStdString()});
    });
    return rows;
}

struct BookCase {
    const char* name;
    Messages images;
    std::vector<RowView> book;
    // Counts accepted images, not rows: three images for the orders A, B and A leave two rows and
    // an id of 3.
    int id;
};

// GoogleTest finds this by argument type and prints the case name in failure messages instead of
// the raw bytes of the struct.
void PrintTo(const BookCase& c, std::ostream* os) { *os << c.name; }

class OrderImageBook : public ::testing::TestWithParam<BookCase> {};

TEST_P(OrderImageBook, LeavesTheExpectedBook) {
    const BookCase& c = GetParam();
    COrderImageParser parser;
    CStoreWithRows store;
    KxFeedParser(parser, store, c.images);
    EXPECT_EQ(Book(store), c.book);
    EXPECT_EQ(store.order.id, c.id);
}

// Each case becomes a test of its own, named by the lambda at the end, so case names must be
// unique and made of letters and digits. In SameNumberReplacesInPlace the third image carries A
// again with status 2: the row changes at index 0 and B stays behind it, where removing and
// appending would give B, A.
INSTANTIATE_TEST_SUITE_P(
    Sequences, OrderImageBook,
    ::testing::Values(BookCase{"NewNumbersAppendInArrivalOrder",
                               {"image|ORD_1|6|B|5|1|0|ES|", "image|ORD_2|6|A|5|1|0|NQ|"},
                               {{"B", "1", "", "", "ES"}, {"A", "1", "", "", "NQ"}},
                               2},
                      BookCase{"SameNumberReplacesInPlace",
                               {"image|ORD_1|6|A|5|1|", "image|ORD_2|6|B|5|1|", "image|ORD_3|6|A|5|2|"},
                               {{"A", "2", "", "", ""}, {"B", "1", "", "", ""}},
                               3},
                      BookCase{"MissingTag41EmptiesIt",
                               {"image|ORD_1|6|A|41|X|0|ES|", "image|ORD_1|6|A|5|3|"},
                               {{"A", "3", "", "", ""}},
                               2},
                      // The replace hands the parser A1's former values (ES, XX): none may reach B2.
                      BookCase{"FormerValuesOfAReplacedRowReachNoOtherOrder",
                               {"image|ORD_1|6|A1|0|ES|41|XX|", "image|ORD_1|6|A1|0|NQ|", "image|ORD_1|6|B2|5|10|"},
                               {{"A1", "", "", "", "NQ"}, {"B2", "10", "", "", ""}},
                               3},
                      BookCase{"Tag1118IsAlwaysEmpty", {"image|ORDA_1|6|A|1118|kept?|"}, {{"A", "", "", "", ""}}, 1},
                      BookCase{"RepeatedTagLastWins", {"image|ORD_1|6|A|5|1|5|4|"}, {{"A", "4", "", "", ""}}, 1},
                      BookCase{"NumbersCompareCaseSensitively",
                               {"image|ORD_1|6|a|", "image|ORD_1|6|A|"},
                               {{"a", "", "", "", ""}, {"A", "", "", "", ""}},
                               2},
                      BookCase{"RejectedKindsLeaveTheBookAlone",
                               {"image|ORD|6|A|", "image|XYZ_1|6|A|", "image|ORD_1|6|A|5|1", "image|ERRORD_1|6|A|",
                                "image|CALCD_1|6|A|"},
                               {},
                               0}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(OrderImageParser, ImageReplacesAllTwentyMembers) {
    COrderImageParser parser;
    CStoreWithRows store;
    KxFeedParser(parser, store,
                 {"image|ORD_1|6|A|0|ES|11|1|4|5|3|4100|5|1|33|x|34|2|39|y|501|z|25|t|440|c|400|p|23|q|122|r|42|s|"
                  "40|u|41|v|490|w|"});
    // Checked before the second image is fed, because that image replaces the same row.
    const USER_QX_DATA::orderItem& first = store.rows.orderRows[0];
    EXPECT_EQ(first.contract, "ES");
    EXPECT_EQ(first.condition, "c");
    EXPECT_EQ(first.tag490, "w");

    // The second token changes to ORD_2 but tag 6 is still A: rows are matched by order number,
    // not by the suffix of the token.
    KxFeedParser(parser, store, {"image|ORD_2|6|A|5|4|"});
    ASSERT_EQ(store.rows.orderRows.GetSize(), 1);
    // Starts blank, so each of the eighteen members the second image does not name must have been
    // emptied.
    USER_QX_DATA::orderItem expected;
    expected.orderNo = "A";
    expected.status = "4";
    const USER_QX_DATA::orderItem& row = store.rows.orderRows[0];
    // Pointers to members let one loop compare all twenty and report the failing one by its place
    // in this list, counted from 1.
    const CString USER_QX_DATA::orderItem::*members[] = {
        &USER_QX_DATA::orderItem::orderNo, &USER_QX_DATA::orderItem::contract,
        &USER_QX_DATA::orderItem::side,    &USER_QX_DATA::orderItem::quantity,
        &USER_QX_DATA::orderItem::price,   &USER_QX_DATA::orderItem::status,
        &USER_QX_DATA::orderItem::tag33,   &USER_QX_DATA::orderItem::filledQuantity,
        &USER_QX_DATA::orderItem::tag39,   &USER_QX_DATA::orderItem::tag501,
        &USER_QX_DATA::orderItem::tag25,   &USER_QX_DATA::orderItem::condition,
        &USER_QX_DATA::orderItem::tag1118, &USER_QX_DATA::orderItem::tag400,
        &USER_QX_DATA::orderItem::tag23,   &USER_QX_DATA::orderItem::tag122,
        &USER_QX_DATA::orderItem::tag42,   &USER_QX_DATA::orderItem::tag40,
        &USER_QX_DATA::orderItem::tag41,   &USER_QX_DATA::orderItem::tag490};
    for (size_t i = 0; i < std::size(members); ++i)
        EXPECT_EQ(row.*members[i], expected.*members[i]) << "member " << i + 1;
}

struct KindCase {
    const char* message;
    int result;
    // 0 means that no message was accepted. The last case names a valid kind but leaves a value
    // open, and still expects 0, so the kind is set only once the whole message has passed.
    int kind;
};

TEST(OrderImageParser, SecondTokenDecidesTheKind) {
    // The prefix must match in full, with its underscore and in upper case; what follows it may be
    // empty, as in ERRORD_. ERRORD_7 also contains ORD_, yet must count as a rejection and not as
    // an order.
    const KindCase cases[] = {
        {"image|CALCD_7|0|ES|", 0, COrderImageParser::kCalculation},
        {"image|ORD_7|6|A|", 0, COrderImageParser::kOrder},
        {"image|ORDA_7|6|A|", 0, COrderImageParser::kOrder},
        {"image|ERRORD_7|0|ES|", 0, COrderImageParser::kRejected},
        {"image|ERRORD_|0|ES|", 0, COrderImageParser::kRejected},
        {"image|ORD|6|A|", 1, 0},
        {"image|XYZ_1|6|A|", 1, 0},
        {"image|ORDB_1|6|A|", 1, 0},
        {"image|ERRORD|0|ES|", 1, 0},
        {"image|CALCD|0|ES|", 1, 0},
        {"image|ord_1|6|A|", 1, 0},
        {"image||6|A|", 1, 0},
        {"image|ORD_1", 1, 0},  // second token not closed
        {"image", 1, 0},        // no separator at all
        {"images|ORD_1|6|A|", 1, 0},
        {"image|ORD_1|6|A", 1, 0},  // value not closed
    };
    for (const KindCase& c : cases) {
        COrderImageParser parser;
        EXPECT_EQ(parser.Parse(c.message), c.result) << c.message;
        EXPECT_EQ(parser.kind, c.kind) << c.message;
    }
}

TEST(OrderImageParser, RejectedMessageChangesNothing) {
    COrderImageParser parser;
    CStoreWithRows store;
    // The calculation comes second, so the kind and the reply state 13 checked below belong to it,
    // while the order values still come from the first image.
    KxFeedParser(parser, store, {"image|ORD_1|6|A|5|1|", "image|CALCD_1|405|9|"});
    EXPECT_EQ(parser.Parse("image|ORD|6|B|"), 1);
    EXPECT_EQ(parser.Parse("image|XYZ_1|6|B|"), 1);
    EXPECT_EQ(parser.orderValues.orderNo, "A");  // order values are cleared only for an order image
    EXPECT_EQ(parser.kind, COrderImageParser::kCalculation);
    EXPECT_EQ(store.rows.orderRows.GetSize(), 1);
    EXPECT_EQ(store.replyState, 13);
}

// One run: the operating id at the start, the steps, and the id expected at the end. A step
// beginning with "=" is not a message; the rest of it becomes the operating id.
struct OperatingCase {
    const char* name;
    const char* operatingBefore;
    Messages images;
    const char* operatingAfter;
};

TEST(OrderImageParser, OperatingOrderIdClearedOnlyByTheMatchingImage) {
    // An operating id of 0 is cleared by the first image of a new order, any other id only by an
    // image with that number. In the second case the first image already clears 0, so "=0" sets it
    // again before the update of A, which must leave it.
    const OperatingCase cases[] = {
        {"new order clears 0", "0", {"image|ORD_1|6|A|"}, ""},
        {"update leaves 0", "0", {"image|ORD_1|6|A|", "=0", "image|ORD_1|6|A|5|2|"}, "0"},
        {"own image clears the number", "A", {"image|ORD_1|6|A|", "image|ORD_1|6|B|", "=A", "image|ORD_1|6|A|"}, ""},
        {"other order leaves the number", "A", {"image|ORD_1|6|A|", "image|ORD_1|6|B|", "=A", "image|ORD_1|6|B|"}, "A"},
        {"new order leaves a number", "B", {"image|ORD_1|6|B|"}, "B"},
        {"calculation and rejection leave 0", "0", {"image|CALCD_1|0|ES|", "image|ERRORD_1|0|ES|"}, "0"},
    };
    for (const OperatingCase& c : cases) {
        COrderImageParser parser;
        CStoreWithRows store;
        store.operatingOrdId = c.operatingBefore;
        for (const std::string& step : c.images) {
            if (step.starts_with("="))  // the host starts another operation
                store.operatingOrdId = step.substr(1);
            else
                KxFeedParser(parser, store, {step});
        }
        EXPECT_EQ(store.operatingOrdId, c.operatingAfter) << c.name;
    }
}

TEST(OrderImageParser, CalculationValuesCarryOverButOrderValuesDoNot) {
    COrderImageParser parser;
    CStoreWithRows store;
    // The second calculation brings only tags 0 and 406: contract and tag406 change to NQ and g,
    // while side 0, price 4100 and tag405 e remain from the first.
    KxFeedParser(
        parser, store,
        {"image|CALCD_1|0|ES|11|0|4|2|3|4100|100|a|402|b|403|c|404|d|405|e|406|f|", "image|CALCD_2|0|NQ|406|g|"});
    const USER_QX_DATA::commission& c = store.commission;
    EXPECT_EQ(c.contract, "NQ");
    EXPECT_EQ(c.side, "0");
    EXPECT_EQ(c.price, "4100");
    EXPECT_EQ(c.tag405, "e");
    EXPECT_EQ(c.tag406, "g");
    EXPECT_EQ(c.id, 2);
    EXPECT_EQ(store.replyState, 13);

    KxFeedParser(parser, store, {"image|ORD_1|6|A|0|ES|", "image|ORD_2|6|B|"});
    // B has no tag 0, so its contract must be empty: neither ES from order A nor NQ from the
    // calculation may show up.
    EXPECT_EQ(store.rows.orderRows[1].contract, "");
}

TEST(OrderImageParser, RejectedOrderFillsCurrentAndKeepsAbsentValues) {
    COrderImageParser parser;
    CStoreWithRows store;
    // The second rejection gives only the contract and tag 25; tag464 and tag490 keep d and f from
    // the first.
    KxFeedParser(parser, store,
                 {"image|ERRORD_1|0|ES|11|1|4|3|3|99|5|8|33|a|34|0|39|b|501|c|25|no margin|464|d|191|e|490|f|",
                  "image|ERRORD_2|0|NQ|25|closed|"});
    const USER_QX_DATA::errorderItem& e = store.errorder.current;
    EXPECT_EQ(e.contract, "NQ");
    EXPECT_EQ(e.tag25, "closed");
    EXPECT_EQ(e.tag464, "d");
    EXPECT_EQ(e.tag490, "f");
    EXPECT_EQ(store.errorder.id, 2);
    // Rejections overwrite the current entry; they add neither to this list nor to the order book.
    EXPECT_EQ(store.errorder.list.GetSize(), 0);
    EXPECT_EQ(store.replyState, 12);
    EXPECT_EQ(store.rows.orderRows.GetSize(), 0);
}

TEST(OrderImageParser, CountersWrapAfter32001) {
    struct Family {
        const char* message;
        // Returns a reference, so the test can preset the counter as well as read it. Lambdas
        // without captures convert to this plain function pointer.
        int& (*counter)(CDataStore&);
        int replyState;
    };
    const Family families[] = {
        {"image|ORD_1|6|A|", [](CDataStore& s) -> int& { return s.order.id; }, 7},
        {"image|CALCD_1|0|ES|", [](CDataStore& s) -> int& { return s.commission.id; }, 13},
        {"image|ERRORD_1|0|ES|", [](CDataStore& s) -> int& { return s.errorder.id; }, 12},
    };
    for (const Family& f : families) {
        COrderImageParser parser;
        CStoreWithRows store;
        // One step below the top: the first message gives 32001, the second 1. For orders the
        // second message is an update of A, which counts as well.
        f.counter(store) = 32000;
        KxFeedParser(parser, store, {f.message});
        EXPECT_EQ(f.counter(store), 32001) << f.message;
        KxFeedParser(parser, store, {f.message});
        EXPECT_EQ(f.counter(store), 1) << f.message;
        EXPECT_EQ(store.replyState, f.replyState) << f.message;
    }
}

// The host copies the book and reads the reply state while the worker merges
// images; under the thread checker this shows every shared write is locked.
TEST(OrderImageParser, HostReadsWhileImagesArrive) {
    // Shared by both threads, while the parser belongs to the worker alone and needs no lock.
    CStoreWithRows store;
    std::atomic<bool> done{false};
    std::thread worker([&] {
        COrderImageParser parser;
        for (int i = 0; i < 2000; ++i) {
            // The contract names its order: the book's values are written
            // over in place and passed between orders, never in a copy.
            const std::string orderNo = std::to_string(i % 50);
            // For i = 73 this is order 23 with status 1 and contract C23.73, so a row mixing two
            // orders can be recognised by its contract.
            const std::string image = "image|ORD_1|6|" + orderNo + "|5|" + std::to_string(i % 3) + "|0|C" + orderNo +
                                      "." + std::to_string(i) + "|";
            if (parser.Parse(CString(image)) == 0) parser.Apply(store, store.rows);
        }
        done = true;
    });
    int lastSize = 0;
    while (!done) {
        USER_QX_DATA::order copy;
        {
            // Rows and id are copied under one lock so that they belong together; the checks run
            // on the copy after the lock is released, which keeps the worker's wait short.
            CLockGuard guard(store.order.lock);
            store.rows.orderRows.CopyTo(copy.rows);
            copy.id = store.order.id;
        }
        // Images add or replace rows but never remove one, so the book cannot shrink between two
        // copies.
        EXPECT_GE(copy.rows.GetSize(), lastSize);
        lastSize = copy.rows.GetSize();
        for (int r = 0; r < copy.rows.GetSize(); ++r) {
            const USER_QX_DATA::orderItem& row = copy.rows[r];
            // The dot ends the number, so a contract of order 23 cannot pass for one of order 2.
            ASSERT_TRUE(row.contract.View().starts_with("C" + row.orderNo.ToStdString() + ".")) << row.contract;
        }
        // The reply state has a lock of its own, taken only after the order lock is released. It
        // is 0 before the first image and 7 from then on.
        CLockGuard guard(store.storeLock);
        EXPECT_TRUE(store.replyState == 0 || store.replyState == 7);
    }
    // Once the worker has ended, the store can be read without locks.
    worker.join();
    EXPECT_EQ(store.rows.orderRows.GetSize(), 50);
    // Every image counts, also the 1950 that only replace a row; 2000 is below the wrap at 32001.
    EXPECT_EQ(store.order.id, 2000);
}

}  // namespace
