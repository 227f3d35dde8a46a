// What a change or cancel watch takes for its answer when the book's index
// went stale (rows emptied and refilled behind it): the watch reads its own
// order's row, never the row a stale entry points at.
#include <gtest/gtest.h>

#include "engine/OrderWatch.h"
#include "kestrix/DataStore.h"
#include "store/OrderBook.h"
#include "store/ReplyKind.h"
#include "store/ReplyState.h"
#include "store/StoreRows.h"

namespace {

// Each order its own price, so a row read for the wrong order differs.
USER_QX_DATA::orderItem Image(const char* orderNo, const char* status) {
    USER_QX_DATA::orderItem image;
    image.orderNo = orderNo;
    image.status = status;
    image.quantity = "1";
    image.price = CString(orderNo) + "00.0";
    return image;
}

void Apply(CStoreWithRows& store, const USER_QX_DATA::orderItem& image) {
    KxMergeOrderImage(store.rows, image, 100);
    KxSetReplyState(store, kReplyOrderImage);
}

TEST(OrderWatchStaleIndex, AnotherOrdersImageDoesNotAnswerTheCancel) {
    CStoreWithRows store;
    KxMergeOrderImage(store.rows, Image("A", "1"), 100);
    KxMergeOrderImage(store.rows, Image("B", "1"), 100);
    // The rows refilled in the other order behind the index: A -> 0 and B -> 1
    // now point at each other's rows.
    store.rows.orderRows.RemoveAll();
    store.rows.orderRows.Add(Image("B", "1"));
    store.rows.orderRows.Add(Image("A", "1"));
    store.operatingOrdId = "pending";  // only a changed row of A answers

    CAction_CancelOrder cancel;
    cancel.m_orderId = "A";
    COrderWatch watch(cancel, store, store.rows);

    Apply(store, Image("B", "4"));  // B was cancelled elsewhere
    EXPECT_FALSE(watch.Ended(store)) << "B's image was taken for A's answer";

    Apply(store, Image("A", "4"));
    EXPECT_TRUE(watch.Ended(store));
    KxOutcome outcome{};
    watch.Read(store, false, outcome);
    EXPECT_EQ(outcome.kind, KX_OUTCOME_ANSWERED);
    ASSERT_EQ(outcome.orderCount, 1);
    EXPECT_STREQ(outcome.orderNo[0], "A");
}

}  // namespace
