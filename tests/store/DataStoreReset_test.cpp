/*
 * Fills a data store and its row arrays, resets both with one call to KxResetDataStore, and checks
 * each side of the contract: what must be emptied or put back to its starting value, and what must
 * survive. The fixture fills a new store before each test, so the two tests do not depend on each
 * other. A field added to the store needs a value in the fixture and a check in one of the tests,
 * or the reset can miss it unnoticed.
 */
#include "store/DataStoreReset.h"

#include <gtest/gtest.h>

#include "store/OrderBook.h"
#include "store/StoreRows.h"

namespace {

using namespace USER_QX_DATA;

// A store with something in every field the reset touches or keeps.
class DataStoreResetTest : public ::testing::Test {
protected:
    // The values differ from what the reset leaves behind, so a skipped field shows up: netStatus
    // starts at 2 because the reset gives 3, and errorCode at "130" because it gives "0". The ids
    // are all different, so a mix-up between families shows too.
    void SetUp() override {
        orderItem image;
        image.orderNo = "N1";
        // Merging the image, instead of adding a row directly, also fills the order index, so the
        // reset has both to clear.
        KxMergeOrderImage(store.rows, image, 10);
        store.order.id = 4;
        store.rows.positionRows.Add(positionItem());
        store.rows.positionPending.Add(positionItem());
        store.position.rowCount = 2;
        store.position.id = 5;
        store.position.extra.SetAt("k", "v");
        store.rows.tradeRows.Add(tradeItem());
        store.tradeQuery.rowCount = 1;
        store.tradeQuery.id = 6;
        store.accountInfo.tradingLimit = "1";
        store.accountInfo.balance = "2";
        store.accountInfo.tag185 = "185";
        store.accountInfo.tag186 = "186";
        store.accountInfo.tag606 = "606";
        store.accountInfo.tag604 = "604";
        store.accountInfo.webTradingLimit = "468";
        store.accountInfo.tag607 = "607";
        store.accountInfo.tag996 = "996";
        store.accountInfo.id = 7;
        CQX_Currency currency;
        currency.currency = "HKD";
        store.rows.currencies.Add(currency);
        store.changePwd = 1;
        store.kickOut = 1;
        store.accountType = 2;
        store.netStatus = 2;
        store.accountPwd = "secret";
        store.ratioMap.SetAt("HSI", "0.1");
        store.replyState = 7;
        store.updateList.SetSize(1);
        store.session.sessionId = "S";
        store.session.userId = "U";
        store.session.tag191 = "T";
        store.session.channel = "InternetTrade";
        store.session.orderTypes.SetAt("OEAO", "OEAO");
        store.session.id = 40000;
        store.rows.historyRows.Add(historyItem());
        store.orderHistory.rowCount = 3;
        store.orderHistory.id = 8;
        store.orderHistory.historyFlag = 1;
        store.rows.bodRows.Add(bodPositionItem());
        store.bodPosition.rowCount = 1;
        store.bodPosition.id = 9;
        store.bodPosition.requested = -1;
        store.errorder.current.contract = "HSI";
        store.errorder.id = 10;
        store.errorType = "E";
        store.errorCode = "130";
        store.errorText = "t";
        store.dataId = 31000;
        store.operatingOrdId = "77";
        store.commission.id = 11;
        store.commission.contract = "MHI";
    }
    CStoreWithRows store;
};

TEST_F(DataStoreResetTest, EmptiesEveryFamilyAndResetsTheSessionState) {
    // The rows are passed beside the store although they are its member here; the reset has to
    // work on both.
    KxResetDataStore(store, store.rows);
    EXPECT_TRUE(store.rows.orderRows.IsEmpty());
    EXPECT_EQ(store.order.id, 0);
    // The index must be emptied together with the rows. An entry left for "N1" would make the
    // lookup return a position in an array that no longer has that row; a negative result means
    // not found.
    EXPECT_EQ(store.rows.orderIndex.Size(), 0u);
    EXPECT_LT(KxFindOrderRow(store.rows, CString("N1")), 0);
    EXPECT_TRUE(store.rows.positionRows.IsEmpty());
    EXPECT_TRUE(store.rows.positionPending.IsEmpty());
    EXPECT_EQ(store.position.rowCount, 0);
    EXPECT_EQ(store.position.id, 0);
    EXPECT_TRUE(store.position.extra.IsEmpty());
    EXPECT_TRUE(store.rows.tradeRows.IsEmpty());
    EXPECT_EQ(store.tradeQuery.rowCount, 0);
    EXPECT_EQ(store.tradeQuery.id, 0);
    for (const CString* field : {&store.accountInfo.tradingLimit, &store.accountInfo.balance, &store.accountInfo.tag185,
                                 &store.accountInfo.tag186, &store.accountInfo.tag606, &store.accountInfo.tag604,
                                 &store.accountInfo.webTradingLimit, &store.accountPwd, &store.session.sessionId,
                                 &store.session.userId, &store.session.tag191, &store.session.channel,
                                 &store.errorder.current.contract, &store.errorType, &store.errorText})
        EXPECT_EQ(*field, "");
    EXPECT_EQ(store.accountInfo.id, 0);
    EXPECT_EQ(store.changePwd, 0);
    EXPECT_EQ(store.kickOut, 0);
    // Not everything goes back to zero: the account type becomes -1 and the net status 3, while
    // errorCode below becomes the text "0", not an empty string.
    EXPECT_EQ(store.accountType, -1);
    EXPECT_EQ(store.netStatus, 3);
    EXPECT_TRUE(store.ratioMap.IsEmpty());
    EXPECT_EQ(store.replyState, 0);
    EXPECT_TRUE(store.updateList.IsEmpty());
    EXPECT_TRUE(store.session.orderTypes.IsEmpty());
    EXPECT_TRUE(store.rows.historyRows.IsEmpty());
    EXPECT_EQ(store.orderHistory.rowCount, 0);
    EXPECT_EQ(store.orderHistory.id, 0);
    EXPECT_EQ(store.orderHistory.historyFlag, 0);
    EXPECT_TRUE(store.rows.bodRows.IsEmpty());
    EXPECT_EQ(store.bodPosition.rowCount, 0);
    EXPECT_EQ(store.bodPosition.id, 0);
    EXPECT_EQ(store.bodPosition.requested, 0);
    EXPECT_EQ(store.errorCode, "0");
    EXPECT_EQ(store.dataId, 0);
}

TEST_F(DataStoreResetTest, KeepsWhatOutlivesARestart) {
    KxResetDataStore(store, store.rows);
    // These two stay although the other account fields set by the fixture are cleared and the
    // account's own id goes to 0, so the reset cannot simply replace accountInfo with a new
    // object.
    EXPECT_EQ(store.accountInfo.tag607, "607");
    EXPECT_EQ(store.accountInfo.tag996, "996");
    ASSERT_EQ(store.rows.currencies.GetSize(), 1);
    EXPECT_EQ(store.rows.currencies[0].currency, "HKD");
    // The session's texts and order types are cleared, but its id keeps its value of 40000, unlike
    // the ids of orders, positions and trades.
    EXPECT_EQ(store.session.id, 40000);
    // The error order is split the same way: its current contract is emptied and its id stays at
    // 10.
    EXPECT_EQ(store.errorder.id, 10);
    EXPECT_EQ(store.commission.id, 11);
    EXPECT_EQ(store.commission.contract, "MHI");
    EXPECT_EQ(store.operatingOrdId, "77");
}

}  // namespace
