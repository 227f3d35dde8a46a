// The reload after a reconnect when the book is at its cap: finished orders
// of the history that find no room are not counted as settled, and whoever
// asked learns how many were left out; the cap's line is logged once.
#include <gtest/gtest.h>

#include <string>

#include "store/HistorySettle.h"
#include "store/OrderBook.h"
#include "store/StoreCaps.h"
#include "tests/support/CapturedLog.h"
#include "store/StoreRows.h"

namespace {

USER_QX_DATA::historyItem Finished(const char* orderNo) {
    USER_QX_DATA::historyItem row;
    row.orderNo = orderNo;
    row.status = "4";
    row.filledQuantity = "0";
    row.contract = "FUTA";
    return row;
}

USER_QX_DATA::orderItem Working(const char* orderNo) {
    USER_QX_DATA::orderItem order;
    order.orderNo = orderNo;
    order.status = "1";
    return order;
}

// The process-wide order cap for one test.
class OrderCap {
public:
    explicit OrderCap(int rows) : m_before(KxStoreCaps().orders.exchange(rows)) {}
    ~OrderCap() { KxStoreCaps().orders.store(m_before); }
    OrderCap(const OrderCap&) = delete;
    OrderCap& operator=(const OrderCap&) = delete;

private:
    int m_before;
};

struct CapCase {
    const char* name;
    int cap;
    int settled;  // rows changed or added
    int dropped;  // finished orders left out
};

class SettleAtCap : public ::testing::TestWithParam<CapCase> {};

// The book holds W (working) and A (working, finished by the history); the
// history also finishes B, C and D, which the book never had.
TEST_P(SettleAtCap, CountsOnlyWhatWasStored) {
    const CapCase& c = GetParam();
    CapturedLog log;
    OrderCap cap(c.cap);
    CStoreWithRows store;
    for (const char* orderNo : {"W", "A"}) KxMergeOrderImage(store.rows, Working(orderNo), 100);
    for (const char* orderNo : {"A", "B", "C", "D"}) store.rows.historyRows.Add(Finished(orderNo));

    int dropped = -1;
    EXPECT_EQ(KxSettleFromHistory(store, store.rows, &dropped), c.settled);
    EXPECT_EQ(dropped, c.dropped);
    EXPECT_EQ(store.rows.orderRows.GetSize(), 2 + 3 - c.dropped);
    const std::string line = "Store: the order book reached its cap of " + std::to_string(c.cap) + " rows";
    size_t logged = 0;
    for (const std::string& seen : log.Lines()) logged += seen.find(line) != std::string::npos ? 1 : 0;
    EXPECT_EQ(logged, c.dropped > 0 ? 1u : 0u);
}

INSTANTIATE_TEST_SUITE_P(Cases, SettleAtCap,
                         ::testing::Values(CapCase{"RoomForAll", 100, 4, 0}, CapCase{"RoomForOne", 3, 2, 2},
                                           CapCase{"FullAlready", 2, 1, 3}),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
