/*
 * Builds numbered order images and works out the book they must leave, to compare with the one
 * read from the engine.
 */
#include "tests/support/OrderFlood.h"

namespace kxtest {

std::string OrderFlood::Image(const std::string& orderNo, int quantity) {
    return "image|ORD_1|6|" + orderNo + "|0|ES|11|1|4|" + std::to_string(quantity) + "|3|4100|5|1|\r\n";
}

CString OrderFlood::Item(int first, int count) const {
    std::string item;
    item.reserve(static_cast<size_t>(count) * 64);
    for (int seq = first; seq < first + count; ++seq) item += Image("N" + std::to_string(seq % m_orders), seq);
    return CString(item);
}

std::map<std::string, std::string> OrderFlood::Book(int sent) const {
    std::map<std::string, std::string> book;
    // Only the last m_orders images count, as they overwrote the earlier ones: 3 orders and 5
    // images leave N1 at 4, N0 at 3 and N2 at 2.
    for (int seq = sent - 1; seq >= 0 && seq >= sent - m_orders; --seq)
        book.emplace("N" + std::to_string(seq % m_orders), std::to_string(seq));
    return book;
}

std::map<std::string, std::string> EngineBook(CKestrix& engine) {
    USER_QX_DATA::order order;
    std::map<std::string, std::string> book;
    if (engine.GetOrder(order) == 0) return book;
    for (const USER_QX_DATA::orderItem& row : order.rows)
        if (!book.emplace(row.orderNo.ToStdString(), row.quantity.ToStdString()).second)
            book.emplace("second row for " + row.orderNo.ToStdString(), row.quantity.ToStdString());
    return book;
}

// After 32001 changes this gives 32000 % 32001 + 1 = 32001; one more gives 1, so 0 appears only
// before the first change.
int ChangeIdAfter(long long n) { return n == 0 ? 0 : static_cast<int>((n - 1) % 32001) + 1; }

}  // namespace kxtest
