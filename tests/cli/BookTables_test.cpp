#include "tools/cli/BookTables.h"

#include <gtest/gtest.h>

TEST(BookTablesTest, StatusesAreWordsWithTheCodeAsSent) {
    const struct {
        const char* code;
        const char* shown;
    } cases[] = {
        {"0", "waiting (0)"},
        {"1", "working (1)"},
        {"2", "partly filled (2)"},
        {"3", "filled (3)"},
        {"4", "cancelled (4)"},
        {"5", "expired (5)"},
        {"6", "rejected (6)"},
        {"9", "9"},
        {"", ""},
        {"11", "11"},
    };
    for (const auto& c : cases) EXPECT_EQ(BookTables::StatusText(c.code), c.shown) << c.code;
}

TEST(BookTablesTest, TheOrderBookShowsSidesAndStatusesInWords) {
    USER_QX_DATA::order book;
    USER_QX_DATA::orderItem row;
    row.orderNo = "100001";
    row.contract = "FUTA";
    row.side = "1";
    row.quantity = "2";
    row.price = "4499.00";
    row.filledQuantity = "1";
    row.status = "2";
    book.rows.Add(row);
    EXPECT_EQ(BookTables::Orders(book).Render(),
              "order   contract  side  qty    price  filled  status             condition\n"
              "------  --------  ----  ---  -------  ------  -----------------  ---------\n"
              "100001  FUTA      sell    2  4499.00       1  partly filled (2)\n");
}
