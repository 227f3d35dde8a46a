// The broker's checks before it takes an order or a change: a credit check against the account's
// trading limit, a maximum order size, and a limit on the net position per contract. Each is off
// until set, so a simulator without them takes every order it took before. The cost the credit
// check uses is the one a calculate request reports.
#pragma once

#include <cstdint>
#include <map>
#include <string>

#include "sim/Market.h"
#include "sim/OrderMatcher.h"

namespace kxsim {

// What `lots` at `price` units take from the trading limit: the margin and the commission.
struct OrderCost {
    double margin = 0;
    double commission = 0;
    double Total() const { return margin + commission; }
};
OrderCost CostOf(const Contract& contract, int64_t price, int64_t lots);

struct BrokerLimits {
    // Refuse an order whose cost would take the trading limit (tag 155 of the account image)
    // below zero: the order whose calculate answer has a negative tag 404.
    bool creditCheck = false;
    int64_t maxOrderLots = 0;  // the most lots one order may carry; 0 = no maximum
    // Per contract, the largest net position (long or short) an order may reach, counting the
    // account's other live orders on its side as filled; absent or 0 = no limit.
    std::map<std::string, int64_t> positionLimits;

    bool Any() const;
    int64_t PositionLimit(const std::string& contract) const;
};

// An order or a change as the checks see it.
struct LimitQuery {
    const Contract* contract = nullptr;
    bool buy = true;
    int64_t quantity = 0;      // the order's whole quantity (after a change: the new one)
    int64_t open = 0;          // the lots still to fill
    int64_t price = 0;         // units: its limit, or the last price for a market order
    int64_t net = 0;           // the account's net position in the contract
    int64_t sameSideOpen = 0;  // unfilled lots of the account's other live orders on that side
    double tradingLimit = 0;   // the account image's trading limit in the contract's currency
    // A change: the order as it is (its whole quantity, lots still to fill and price); a new
    // order has none. A change that lowers what a limit measures is never refused by it.
    int64_t quantityBefore = 0;
    int64_t openBefore = 0;
    int64_t priceBefore = 0;
};

// True when the order passes every limit that is set; otherwise false with the code and text.
bool PassesLimits(const BrokerLimits& limits, const LimitQuery& query, Rejection& why);

}  // namespace kxsim
