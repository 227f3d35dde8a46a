/*
 * Prices an order and tests it against the limits that are set, in the order size, position,
 * credit. The first limit that fails fills in the code and text and ends the check; a pass leaves
 * them untouched. Each test also compares with the order before the change, so a change that does
 * not worsen the measured value gets through even above the limit.
 */
#include "sim/BrokerLimits.h"

#include <cmath>
#include <cstdlib>

#include "sim/SimText.h"

namespace kxsim {
namespace {

// Amounts are compared in whole cents, so that tiny floating-point remainders cannot decide a
// refusal.
int64_t Cents(double money) { return std::llround(money * 100.0); }

}  // namespace

OrderCost CostOf(const Contract& contract, int64_t price, int64_t lots) {
    double value = static_cast<double>(price) * static_cast<double>(lots) * contract.multiplier;
    // The price is in units of its last decimal. With price 12345, 2 decimals, 2 lots and
    // multiplier 50, the value is 1234500 / 100 = 12345, and a margin ratio of 0.1 makes the
    // margin 1234.5.
    for (int i = 0; i < contract.decimals; ++i) value /= 10.0;
    return OrderCost{value * contract.marginRatio, contract.commission * static_cast<double>(lots)};
}

bool BrokerLimits::Any() const {
    if (creditCheck || maxOrderLots > 0) return true;
    for (const auto& [contract, lots] : positionLimits) {
        if (lots > 0) return true;
    }
    return false;
}

int64_t BrokerLimits::PositionLimit(const std::string& contract) const {
    auto it = positionLimits.find(contract);
    return it == positionLimits.end() ? 0 : it->second;
}

bool PassesLimits(const BrokerLimits& limits, const LimitQuery& query, Rejection& why) {
    const Contract& contract = *query.contract;
    if (limits.maxOrderLots > 0 && query.quantity > limits.maxOrderLots && query.quantity > query.quantityBefore) {
        why = {reject::kOrderTooLarge, "order of " + std::to_string(query.quantity) +
                                           " lots exceeds the maximum order size of " +
                                           std::to_string(limits.maxOrderLots)};
        return false;
    }
    const int64_t most = limits.PositionLimit(contract.code);
    const int64_t side = query.buy ? 1 : -1;
    const int64_t before = query.net + side * (query.sameSideOpen + query.openBefore);
    // Long is positive, short negative. Net 3, other buys 2 and an open buy of 5 reach 10 from 5,
    // which a limit of 8 refuses. Net 10 with a sell of 4 reaches 6 from 10 and passes even a
    // limit of 5.
    const int64_t reach = query.net + side * (query.sameSideOpen + query.open);
    // An order that takes the position no further from zero than it could reach before is taken.
    if (most > 0 && std::llabs(reach) > most && std::llabs(reach) > std::llabs(before)) {
        why = {reject::kPositionLimit, "position in " + contract.code + " would reach " + std::to_string(reach) +
                                           " lots, past the limit of " + std::to_string(most)};
        return false;
    }
    if (limits.creditCheck) {
        const OrderCost cost = CostOf(contract, query.price, query.open);
        const OrderCost costBefore = CostOf(contract, query.priceBefore, query.openBefore);
        // A cost equal to the trading limit passes, as it leaves exactly zero.
        if (Cents(query.tradingLimit) - Cents(cost.Total()) < 0 && Cents(cost.Total()) > Cents(costBefore.Total())) {
            why = {reject::kCreditLimit, "order cost " + SimText::FormatMoney(cost.Total()) +
                                             " exceeds the trading limit " + SimText::FormatMoney(query.tradingLimit)};
            return false;
        }
    }
    return true;
}

}  // namespace kxsim
