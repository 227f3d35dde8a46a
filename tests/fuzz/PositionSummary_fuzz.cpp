// The per-contract position summaries over books made from the input:
// positions, orders, beginning-of-day items and fills with contracts from a
// small set (so they meet) and quantities and prices that are often not
// numbers at all. Both summaries must leave their inputs as they were, give
// one row per position (the working-orders summary) or at most one per
// contract (the fills summary), name only contracts of the input, and give
// the same rows when run again. The fills summary gives one row per contract
// of the fills and one per further position row (a contract listed twice in
// the positions is two rows, as the positions are).
#include <set>
#include <string>
#include <string_view>

#include "store/PositionSummary.h"
#include "tests/fuzz/FuzzTarget.h"

namespace {

// Reads the input a byte at a time; past its end every byte reads as 0.
class Bytes {
public:
    Bytes(const uint8_t* data, size_t size) : m_data(data), m_size(size) {}
    bool More() const { return m_at < m_size; }
    uint8_t Next() { return m_at < m_size ? m_data[m_at++] : 0; }

    // A contract of eight, so that rows of the four kinds often share one.
    CString Contract() { return CString(("C" + std::to_string(Next() % 8)).c_str()); }
    // A quantity or price: mostly a number (some signed, some huge, some with
    // a fraction), sometimes text a server might send by mistake.
    CString Figure() {
        static const char* const kOdd[] = {"", "-", "abc", "1e9", "99999999999999999999", "0x10", " 5", "5 ", "-0", "nan"};
        const uint8_t kind = Next();
        if (kind < 40) return CString(kOdd[kind % 10]);
        std::string text = std::to_string(static_cast<int>(Next()) - (kind < 100 ? 128 : 0));
        if (kind > 220) text += "." + std::to_string(Next() % 100);
        if (kind > 250) text += std::string(12, '9');
        return CString(text.c_str());
    }
    CString Pick(std::initializer_list<const char*> choices) {
        const uint8_t at = Next() % choices.size();
        return CString(*(choices.begin() + at));
    }

private:
    const uint8_t* m_data;
    size_t m_size;
    size_t m_at = 0;
};

struct Books {
    KxPositionRows positions;
    KxOrderRows orders;
    KxBodRows bod;
    KxTradeRows fills;
};

Books Read(Bytes& in) {
    Books books;
    while (in.More()) {
        switch (in.Next() % 4) {
            case 0: {
                USER_QX_DATA::positionItem row{in.Contract(), in.Figure(), in.Figure()};
                books.positions.Add(row);
                break;
            }
            case 1: {
                USER_QX_DATA::orderItem row;
                row.orderNo = CString(std::to_string(books.orders.GetSize()).c_str());
                row.contract = in.Contract();
                row.side = in.Pick({"0", "1", "2", ""});
                row.quantity = in.Figure();
                row.filledQuantity = in.Figure();
                row.price = in.Figure();
                row.status = in.Pick({"1", "2", "3", "4", "5", ""});
                books.orders.Add(row);
                break;
            }
            case 2: {
                USER_QX_DATA::bodPositionItem row{in.Contract(), in.Figure(), in.Figure()};
                books.bod.Add(row);
                break;
            }
            default: {
                USER_QX_DATA::tradeItem row;
                row.contract = in.Contract();
                row.side = in.Pick({"0", "1", "2", ""});
                row.quantity = in.Figure();
                row.price = in.Figure();
                books.fills.Add(row);
                break;
            }
        }
    }
    return books;
}

template <class Rows>
bool SameContracts(const Rows& a, const Rows& b) {
    if (a.GetSize() != b.GetSize()) return false;
    for (int i = 0; i < a.GetSize(); ++i)
        if (a[i].contract != b[i].contract || a[i].quantity != b[i].quantity || a[i].price != b[i].price) return false;
    return true;
}

bool SameRows(const KxSummaryRows& a, const KxSummaryRows& b) {
    if (a.GetSize() != b.GetSize()) return false;
    for (int i = 0; i < a.GetSize(); ++i) {
        const USER_QX_DATA::CombinationPosition& x = a[i];
        const USER_QX_DATA::CombinationPosition& y = b[i];
        if (x.contract != y.contract || x.netQuantity != y.netQuantity || x.buyQuantity != y.buyQuantity ||
            x.sellQuantity != y.sellQuantity || x.bodQuantity != y.bodQuantity ||
            x.pendingSellQuantity != y.pendingSellQuantity || x.availableQuantity != y.availableQuantity)
            return false;
    }
    return true;
}

std::set<std::string> ContractsOf(const Books& books) {
    std::set<std::string> contracts;
    for (const auto& row : books.positions) contracts.insert(row.contract.ToStdString());
    for (const auto& row : books.orders) contracts.insert(row.contract.ToStdString());
    for (const auto& row : books.bod) contracts.insert(row.contract.ToStdString());
    for (const auto& row : books.fills) contracts.insert(row.contract.ToStdString());
    return contracts;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    Bytes in(data, size);
    const Books books = Read(in);
    const Books copy = books;
    const std::set<std::string> contracts = ContractsOf(books);

    KxSummaryRows working;
    const int any = KxSummariseWorkingOrders(books.positions, books.orders, books.bod, working);
    KX_FUZZ_CHECK(any == (books.positions.IsEmpty() ? 0 : 1));
    KX_FUZZ_CHECK(working.GetSize() == books.positions.GetSize());

    for (int includeZero : {0, 1}) {
        KxSummaryRows fills;
        KX_FUZZ_CHECK(KxSummariseFills(books.fills, books.bod, books.positions, includeZero, fills) == 1);
        std::set<std::string> filled;
        for (const auto& row : books.fills) filled.insert(row.contract.ToStdString());
        KX_FUZZ_CHECK(fills.GetSize() <= static_cast<int>(filled.size()) + books.positions.GetSize());
        for (const auto& row : fills) KX_FUZZ_CHECK(contracts.count(row.contract.ToStdString()) == 1);
        KxSummaryRows again;
        KxSummariseFills(books.fills, books.bod, books.positions, includeZero, again);
        KX_FUZZ_CHECK(SameRows(fills, again));
    }
    KxSummaryRows workingAgain;
    KxSummariseWorkingOrders(books.positions, books.orders, books.bod, workingAgain);
    KX_FUZZ_CHECK(SameRows(working, workingAgain));

    KX_FUZZ_CHECK(SameContracts(books.positions, copy.positions));
    KX_FUZZ_CHECK(SameContracts(books.bod, copy.bod));
    KX_FUZZ_CHECK(books.orders.GetSize() == copy.orders.GetSize() && books.fills.GetSize() == copy.fills.GetSize());
    return 0;
}
