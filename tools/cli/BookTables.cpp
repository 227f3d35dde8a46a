/*
 * Turns the engine's records into text tables for the command line, one function per record kind.
 * Each function sets up its columns first, then adds one row per record through the same few
 * helpers: engine text goes in as it stands, amounts held as doubles are rounded to two decimals,
 * and side and status codes become words. Nothing is kept between calls, and a record without rows
 * gives a table with headings only, except for the account table.
 */
#include "tools/cli/BookTables.h"

#include <cstdio>

namespace BookTables {

namespace {

// Quantities and prices held as text pass through here without being parsed, so they keep the
// decimals they came with and an empty field gives an empty cell.
std::string Text(const CString& value) { return value.ToStdString(); }

// Fixed at two decimals, so 4480 becomes "4480.00" and 0.5 becomes "0.50".
std::string Money(double value) {
    char text[64];
    // The size limit keeps even a huge double inside the buffer: its text is cut, but still ends
    // properly.
    std::snprintf(text, sizeof text, "%.2f", value);
    return text;
}

// The order statuses as the simulator documents them (tag 5 of an order image).
struct StatusName {
    const char* code;
    const char* word;
};
constexpr StatusName kStatusNames[] = {
    {"0", "waiting"},   {"1", "working"}, {"2", "partly filled"}, {"3", "filled"},
    {"4", "cancelled"}, {"5", "expired"}, {"6", "rejected"},
};

}  // namespace

// A code other than the two known ones stays visible: "0" gives "buy", while "7" gives "7".
std::string SideText(const CString& side) {
    if (side == "0") return "buy";
    if (side == "1") return "sell";
    return Text(side);
}

std::string StatusText(const CString& code) {
    // The codes are compared as whole text, so "1" gives "working (1)", while "01" matches no
    // entry and comes back as "01". An empty code gives an empty cell.
    for (const StatusName& name : kStatusNames)
        if (code == name.code) return std::string(name.word) + " (" + name.code + ")";
    return Text(code);
}

TextTable Orders(const USER_QX_DATA::order& book) {
    // The flag marks the columns that hold numbers. The cells below have to follow the order of
    // these headings, since nothing ties a cell to its heading by name.
    TextTable table({{"order"},
                     {"contract"},
                     {"side"},
                     {"qty", true},
                     {"price", true},
                     {"filled", true},
                     {"status"},
                     {"condition"}});
    for (const USER_QX_DATA::orderItem& row : book.rows)
        table.AddRow({Text(row.orderNo), Text(row.contract), SideText(row.side), Text(row.quantity), Text(row.price),
                      Text(row.filledQuantity), StatusText(row.status), Text(row.condition)});
    return table;
}

TextTable Positions(const USER_QX_DATA::position& positions) {
    TextTable table({{"contract"}, {"qty", true}, {"price", true}});
    for (const USER_QX_DATA::positionItem& row : positions.rows)
        table.AddRow({Text(row.contract), Text(row.quantity), Text(row.price)});
    return table;
}

// Takes the same row type as TradeSummary but shows quantities only; the amounts and the average
// price belong to the other table.
TextTable PositionSummary(const Summary& rows) {
    TextTable table(
        {{"contract"}, {"net", true}, {"bought", true}, {"bod", true}, {"pending sell", true}, {"available", true}});
    for (const USER_QX_DATA::CombinationPosition& row : rows)
        table.AddRow({Text(row.contract), Text(row.netQuantity), Text(row.buyQuantity), Text(row.bodQuantity),
                      Text(row.pendingSellQuantity), Text(row.availableQuantity)});
    return table;
}

TextTable TradeSummary(const Summary& rows) {
    TextTable table({{"contract"},
                     {"net", true},
                     {"avg price", true},
                     {"bought", true},
                     {"buy amount", true},
                     {"sold", true},
                     {"sell amount", true},
                     {"bod", true},
                     {"bod amount", true}});
    // Quantities are text in these rows and print as they are; the average price and the three
    // amounts are doubles and need Money.
    for (const USER_QX_DATA::CombinationPosition& row : rows)
        table.AddRow({Text(row.contract), Text(row.netQuantity), Money(row.averagePrice), Text(row.buyQuantity),
                      Money(row.buyAmount), Text(row.sellQuantity), Money(row.sellAmount), Text(row.bodQuantity),
                      Money(row.bodAmount)});
    return table;
}

TextTable Fills(const USER_QX_DATA::tradeQuery& fills) {
    TextTable table({{"contract"}, {"side"}, {"qty", true}, {"price", true}, {"account"}});
    for (const USER_QX_DATA::tradeItem& row : fills.rows)
        table.AddRow({Text(row.contract), SideText(row.side), Text(row.quantity), Text(row.price), Text(row.account)});
    return table;
}

TextTable History(const USER_QX_DATA::orderHistory& history) {
    TextTable table({{"order"}, {"contract"}, {"side"}, {"qty", true}, {"price", true}, {"filled", true}, {"status"}});
    for (const USER_QX_DATA::historyItem& row : history.rows)
        table.AddRow({Text(row.orderNo), Text(row.contract), SideText(row.side), Text(row.quantity), Text(row.price),
                      Text(row.filledQuantity), StatusText(row.status)});
    return table;
}

TextTable BodPositions(const USER_QX_DATA::bodPosition& bod) {
    TextTable table({{"contract"}, {"qty", true}, {"price", true}});
    for (const USER_QX_DATA::bodPositionItem& row : bod.rows)
        table.AddRow({Text(row.contract), Text(row.quantity), Text(row.price)});
    return table;
}

TextTable Account(const USER_QX_DATA::accountInfo& account, const Currencies& currencies) {
    TextTable table({{"currency"}, {"balance", true}, {"trading limit", true}, {"web trading limit", true}});
    // The figures for the whole account come first, under a bracketed name that sets them apart
    // from the currency codes. This row is there even when no currency has arrived.
    table.AddRow({"(account)", Text(account.balance), Text(account.tradingLimit), Text(account.webTradingLimit)});
    for (const CQX_Currency& row : currencies)
        table.AddRow({Text(row.currency), Text(row.balance), Text(row.tradingLimit), Text(row.webTradingLimit)});
    return table;
}

TextTable Ratios(const CMapStringToString& ratios) {
    TextTable table({{"key"}, {"ratio", true}});
    // A null position means that no entry is left, so an empty map skips the loop. GetNextAssoc
    // fills key and value and moves the position on, and the rows come out in the map's own order,
    // unsorted.
    POSITION position = ratios.GetStartPosition();
    while (position != nullptr) {
        CString key, value;
        ratios.GetNextAssoc(position, key, value);
        table.AddRow({Text(key), Text(value)});
    }
    return table;
}

}  // namespace BookTables
