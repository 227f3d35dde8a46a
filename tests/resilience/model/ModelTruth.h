// The model's truth reader: the account as the simulator (the broker) holds it, read through
// its in-process control calls (the control port's `orders`, `status`, `position`, `fills` and
// `money`).
#pragma once

#include <algorithm>
#include <string>

#include "sim/Simulator.h"
#include "tests/resilience/model/ModelPicture.h"

namespace kxmodel {

// Builds a new AccountPicture on each call and keeps nothing between calls: orders, net positions,
// fills, then money. Positions and money are asked for by name, so a contract or currency missing
// from these two lists never shows in the picture.
inline constexpr const char* kContracts[] = {"FUTA", "FUTB", "FUTH"};
inline constexpr const char* kCurrencies[] = {"USD", "HKD"};

inline AccountPicture ReadTruth(kxsim::Simulator& sim, const std::string& account) {
    AccountPicture truth;
    for (const std::string& orderNo : sim.OrdersOf(account)) {
        kxsim::Simulator::OrderState state;
        if (!sim.OrderDetails(orderNo, state)) continue;
        OrderPicture order{std::string(1, state.status), state.filled, state.quantity, state.price};
        (IsLive(order.status) ? truth.live : truth.done).insert(orderNo);
        // Each number put in live or done gets its entry here too; BrokerActs counts on that when
        // it looks up a live number with at().
        truth.orders[orderNo] = order;
    }
    for (const char* contract : kContracts) {
        // A flat contract gets no entry, rather than a zero.
        if (const int64_t net = sim.NetPosition(account, contract); net != 0) truth.positions[contract] = net;
    }
    truth.fills = sim.FillsOf(account);
    // Sorted, so the picture does not depend on the order the simulator lists fills in.
    std::sort(truth.fills.begin(), truth.fills.end());
    for (const char* currency : kCurrencies) {
        kxsim::AccountFigures f;
        if (!sim.Money(account, currency, f)) continue;
        const std::string figures[] = {f.tradingLimit, f.balance, f.marginInUse, f.unrealised,      f.realised,
                                       f.commission,   f.equity,  f.webTradingLimit, f.creditLimit};
        // Tags and figures pair by position: figures[0], the trading limit, goes under
        // kMoneyTags[0]. A tenth tag without a tenth figure would read past the array.
        for (size_t i = 0; i < std::size(kMoneyTags); ++i)
            truth.money[std::string(currency) + " " + kMoneyTags[i]] = figures[i];
    }
    return truth;
}

}  // namespace kxmodel
