// Reloading after a reconnect: orders the history shows done settle the book, whatever live
// status (waiting, working, partly filled) the book last had for them.
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "store/HistorySettle.h"
#include "store/OrderBook.h"
#include "store/StoreRows.h"

namespace {

USER_QX_DATA::orderItem Order(const char* orderNo, const char* status) {
    USER_QX_DATA::orderItem order;
    order.orderNo = orderNo;
    order.status = status;
    order.filledQuantity = "0";
    return order;
}

USER_QX_DATA::historyItem History(const char* orderNo, const char* status, const char* filled) {
    USER_QX_DATA::historyItem row;
    row.orderNo = orderNo;
    row.status = status;
    row.filledQuantity = filled;
    row.contract = "FUTA";
    return row;
}

std::map<std::string, std::string> Book(CStoreWithRows& store) {
    std::map<std::string, std::string> book;
    for (int i = 0; i < store.rows.orderRows.GetSize(); ++i) {
        const USER_QX_DATA::orderItem& row = store.rows.orderRows[i];
        book[row.orderNo.ToStdString()] = row.status.ToStdString() + "/" + row.filledQuantity.ToStdString();
    }
    return book;
}

TEST(HistorySettle, FinishedOrdersSettleTheBookAndMissingOnesJoinIt) {
    CStoreWithRows store;
    for (const auto& order : {Order("A", "1"), Order("B", "3"), Order("W", "2"), Order("S", "0"), Order("T", "0")})
        KxMergeOrderImage(store.rows, order, 100);
    for (USER_QX_DATA::historyItem row : {History("A", "3", "1"), History("B", "4", "0"), History("C", "4", "0"),
                                          History("D", "1", "0"), History("S", "4", "0"), History("E", "0", "0")})
        store.rows.historyRows.Add(row);
    const int before = store.order.id;

    EXPECT_EQ(KxSettleFromHistory(store, store.rows), 3);  // A and S settled, C added
    EXPECT_EQ(Book(store), (std::map<std::string, std::string>{
                               {"A", "3/1"},  // was working: the history's final status and fill
                               {"B", "3/0"},  // finished already: the book's own image stands
                               {"C", "4/0"},  // never seen: added from its history row
                               {"S", "4/0"},  // was waiting (a stop): settled like a working one
                               {"T", "0/0"},  // still waiting, not in the history
                               {"W", "2/0"},  // still working, not in the history
                           }));               // D and E are live by their history rows: not added
    EXPECT_NE(store.order.id, before);
    std::vector<std::string> live;
    for (const CString& orderNo : KxLiveOrderNumbers(store, store.rows)) live.push_back(orderNo.ToStdString());
    EXPECT_EQ(live, (std::vector<std::string>{"W", "T"}));

    const int settled = store.order.id;
    EXPECT_EQ(KxSettleFromHistory(store, store.rows), 0);  // a second reload changes nothing
    EXPECT_EQ(store.order.id, settled);
}

}  // namespace
