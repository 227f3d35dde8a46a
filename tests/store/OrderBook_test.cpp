#include "store/OrderBook.h"

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>
#include "store/StoreRows.h"

namespace {

using USER_QX_DATA::orderItem;

orderItem Image(const std::string& orderNo, const std::string& status) {
    orderItem item;
    item.orderNo = CString(orderNo);
    item.status = CString(status);
    return item;
}

constexpr int kNoCap = 1 << 30;

// The merge with room for any number of rows: true when it replaced a row.
bool Merge(CStoreWithRows& store, const orderItem& image) {
    return KxMergeOrderImage(store.rows, image, kNoCap) == KxMerge::kReplaced;
}

// The merge as a plain scan from the first row: the reference the index must match.
void LinearMerge(std::vector<orderItem>& book, const orderItem& image) {
    for (orderItem& row : book) {
        if (row.orderNo == image.orderNo) {
            row = image;
            return;
        }
    }
    book.push_back(image);
}

void ExpectSameBook(const CStoreWithRows& store, const std::vector<orderItem>& reference) {
    ASSERT_EQ(store.rows.orderRows.GetSize(), static_cast<int>(reference.size()));
    for (int i = 0; i < store.rows.orderRows.GetSize(); ++i) {
        EXPECT_EQ(store.rows.orderRows[i].orderNo, reference[static_cast<size_t>(i)].orderNo) << "row " << i;
        EXPECT_EQ(store.rows.orderRows[i].status, reference[static_cast<size_t>(i)].status) << "row " << i;
    }
}

TEST(OrderBook, IndexedMergeMatchesLinearMergeOverRandomImages) {
    std::mt19937 random(20240611);
    std::uniform_int_distribution<int> number(0, 1000);
    std::uniform_int_distribution<int> status(0, 9);
    CStoreWithRows store;
    std::vector<orderItem> reference;
    for (int i = 0; i < 20000; ++i) {
        // Mostly short numbers, so that prefixes and lookalikes ("1", "10", "01") collide often.
        std::string orderNo = std::to_string(number(random));
        if (i % 7 == 0) orderNo = "0" + orderNo;
        if (i % 11 == 0) orderNo.clear();
        const orderItem image = Image(orderNo, std::to_string(status(random)));
        const bool replaced = Merge(store, image);
        const size_t before = reference.size();
        LinearMerge(reference, image);
        ASSERT_EQ(replaced, reference.size() == before) << "image " << i;
    }
    ExpectSameBook(store, reference);
    // The index is exact: one entry per number, pointing at its row.
    ASSERT_EQ(store.rows.orderIndex.Size(), reference.size());
    for (size_t row = 0; row < reference.size(); ++row)
        EXPECT_EQ(KxFindOrderRow(store.rows, reference[row].orderNo), static_cast<int>(row));
}

TEST(OrderBook, ResetEmptiesRowsIndexAndCounter) {
    CStoreWithRows store;
    Merge(store, Image("A", "1"));
    Merge(store, Image("B", "1"));
    store.order.id = 2;
    KxResetOrderBook(store, store.rows);
    EXPECT_EQ(store.rows.orderRows.GetSize(), 0);
    EXPECT_EQ(store.rows.orderIndex.Size(), 0u);
    EXPECT_EQ(store.order.id, 0);

    EXPECT_FALSE(Merge(store, Image("B", "2")));
    EXPECT_TRUE(Merge(store, Image("B", "3")));
    ASSERT_EQ(store.rows.orderRows.GetSize(), 1);
    EXPECT_EQ(store.rows.orderRows[0].status, "3");
}

// Rows emptied without the index (a reset that forgot it) must not send an
// image to a row of another order or past the end of the book.
TEST(OrderBook, StaleIndexIsNeverTrusted) {
    CStoreWithRows store;
    std::vector<orderItem> reference;
    for (const char* orderNo : {"A", "B", "C", "D"}) Merge(store, Image(orderNo, "1"));
    store.rows.orderRows.RemoveAll();  // index still holds A..D
    for (const char* orderNo : {"C", "A", "D", "C", "E", "B", "A"}) {
        const orderItem image = Image(orderNo, std::string("s") + orderNo);
        Merge(store, image);
        LinearMerge(reference, image);
    }
    ExpectSameBook(store, reference);
}

// One image of a sequence and what its merge does.
struct MergeStep {
    const char* orderNo;
    const char* status;
    KxMerge expected;
    const char* leftInImage = nullptr;  // for KxTakeOrderImage: the image's status afterwards
};

TEST(OrderBook, AtItsCapNewOrdersAreRefusedAndStoredOnesStillMerge) {
    CStoreWithRows store;
    const MergeStep kSteps[] = {
        {"A", "1", KxMerge::kAppended}, {"B", "1", KxMerge::kAppended}, {"C", "1", KxMerge::kAppended},
        {"D", "1", KxMerge::kNoRoom},   {"B", "2", KxMerge::kReplaced}, {"D", "2", KxMerge::kNoRoom},
    };
    for (const auto& step : kSteps)
        EXPECT_EQ(KxMergeOrderImage(store.rows, Image(step.orderNo, step.status), 3), step.expected) << step.orderNo;
    ExpectSameBook(store, {Image("A", "1"), Image("B", "2"), Image("C", "1")});
    EXPECT_LT(KxFindOrderRow(store.rows, CString("D")), 0);
}

TEST(OrderBook, TakingAnImageHandsBackTheFormerValuesAndKeepsSnapshotsWhole) {
    CStoreWithRows store;
    const MergeStep steps[] = {
        {"A1", "new", KxMerge::kAppended, "new"},    {"B2", "new", KxMerge::kAppended, "new"},
        {"A1", "second", KxMerge::kReplaced, "new"}, {"A1", "third", KxMerge::kReplaced, "second"},
        {"C3", "new", KxMerge::kNoRoom, "new"},      {"B2", "second", KxMerge::kReplaced, "new"},
    };
    USER_QX_DATA::order snapshot;
    store.rows.orderRows.CopyTo(snapshot.rows);
    for (const MergeStep& step : steps) {
        orderItem image = Image(step.orderNo, step.status);
        EXPECT_EQ(KxTakeOrderImage(store.rows, image, 2), step.expected) << step.orderNo << " " << step.status;
        EXPECT_EQ(image.orderNo, step.orderNo);  // a replaced row had the same number
        EXPECT_EQ(image.status, step.leftInImage) << step.orderNo << " " << step.status;
        if (step.expected == KxMerge::kAppended) store.rows.orderRows.CopyTo(snapshot.rows);
    }
    ExpectSameBook(store, {Image("A1", "third"), Image("B2", "second")});
    EXPECT_EQ(KxFindOrderRow(store.rows, CString("B2")), 1);
    ASSERT_EQ(snapshot.rows.GetSize(), 2);  // taken before the replaces, as a host's GetOrder
    EXPECT_EQ(snapshot.rows[0].status, "new");
    EXPECT_EQ(snapshot.rows[1].status, "new");
}

}  // namespace
