// The model's engine reader: the account as the engine shows it to its host, through the
// exported accessors only (the book, the live view, the unconfirmed orders, positions, fills
// and the currencies of the account).
#pragma once

#include <algorithm>
#include <cstdlib>
#include <string>

#include "kestrix/Kestrix.h"
#include "tests/resilience/model/ModelPicture.h"

namespace kxmodel {

// Reads the leading whole number, sign included: "3.00" gives 3, and text that does not start with
// a number gives 0.
inline int64_t Lots(const CString& text) { return std::strtoll(text.ToStdString().c_str(), nullptr, 10); }

// The member pointer picks the view, so one loop serves the live, done and unconfirmed orders. An
// answer other than 1 gives an empty set.
inline std::set<std::string> OrderNumbers(CKestrix& engine, int (CKestrix::*view)(USER_QX_DATA::order&)) {
    USER_QX_DATA::order out;
    std::set<std::string> numbers;
    if ((engine.*view)(out) != 1) return numbers;
    for (int i = 0; i < out.rows.GetSize(); ++i) numbers.insert(out.rows[i].orderNo.ToStdString());
    return numbers;
}

// Each part comes from its own accessor call, not from one snapshot, so read at a quiet point: an
// order that fills between two calls could be live in the book and yet in the done view.
inline AccountPicture ReadEngine(CKestrix& engine) {
    AccountPicture seen;
    USER_QX_DATA::order book;
    if (engine.GetOrder(book) == 1) {
        for (int i = 0; i < book.rows.GetSize(); ++i) {
            const USER_QX_DATA::orderItem& row = book.rows[i];
            seen.orders[row.orderNo.ToStdString()] =
                OrderPicture{row.status.ToStdString(), Lots(row.filledQuantity), Lots(row.quantity),
                             row.price.ToStdString()};
        }
    }
    seen.live = OrderNumbers(engine, &CKestrix::GetLiveOrder);
    seen.done = OrderNumbers(engine, &CKestrix::GetDoneOrder);
    seen.unconfirmed = OrderNumbers(engine, &CKestrix::GetUnconfirmedOrder);
    USER_QX_DATA::position positions;
    if (engine.GetPosition(positions) == 1) {
        for (int i = 0; i < positions.rows.GetSize(); ++i) {
            // Flat contracts are left out, as the picture holds open positions only; a stored 0
            // would compare as "0" against "none".
            if (const int64_t net = Lots(positions.rows[i].quantity); net != 0)
                seen.positions[positions.rows[i].contract.ToStdString()] = net;
        }
    }
    USER_QX_DATA::tradeQuery fills;
    if (engine.GetTrade(fills) == 1) {
        for (int i = 0; i < fills.rows.GetSize(); ++i) {
            const USER_QX_DATA::tradeItem& row = fills.rows[i];
            seen.fills.push_back(row.tag7.ToStdString() + " " + row.tag5.ToStdString() + " " +
                                 row.side.ToStdString() + " " + row.quantity.ToStdString() + " " +
                                 row.price.ToStdString());
        }
    }
    // Compare checks the fills as whole lists, so both sides need the same order; a fill held
    // twice stays twice and shows.
    std::sort(seen.fills.begin(), seen.fills.end());
    CArray<CQX_Currency, CQX_Currency&> currencies;
    engine.GetAccount(currencies);
    for (int i = 0; i < currencies.GetSize(); ++i) {
        const CQX_Currency& c = currencies[i];
        // Must follow kMoneyTags index by index, nine entries each: balance, second here, is
        // stored under "156". A swapped pair would put both figures under the wrong tag.
        const std::string figures[] = {c.tradingLimit.ToStdString(), c.balance.ToStdString(),
                                       c.tag185.ToStdString(),       c.tag186.ToStdString(),
                                       c.tag604.ToStdString(),       c.tag606.ToStdString(),
                                       c.tag607.ToStdString(),       c.webTradingLimit.ToStdString(),
                                       c.tag996.ToStdString()};
        for (size_t t = 0; t < std::size(kMoneyTags); ++t)
            seen.money[c.currency.ToStdString() + " " + kMoneyTags[t]] = figures[t];
    }
    return seen;
}

}  // namespace kxmodel
