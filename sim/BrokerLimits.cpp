#include "sim/BrokerLimits.h"

#include <cmath>
#include <cstdlib>

#include "sim/SimText.h"

namespace kxsim {
namespace {

int64_t Cents(double money) { return std::llround(money * 100.0); }

}  // namespace

OrderCost CostOf(const Contract& contract, int64_t price, int64_t lots) {
    double value = static_cast<double>(price) * static_cast<double>(lots) * contract.multiplier;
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
    if (limits.maxOrderLots > 0 && query.quantity > limits.maxOrderLots) {
        why = {reject::kOrderTooLarge, "order of " + std::to_string(query.quantity) +
                                           " lots exceeds the maximum order size of " +
                                           std::to_string(limits.maxOrderLots)};
        return false;
    }
    const int64_t most = limits.PositionLimit(contract.code);
    const int64_t reach =
        query.buy ? query.net + query.sameSideOpen + query.open : query.net - query.sameSideOpen - query.open;
    // An order that only brings the position nearer to zero is never refused.
    if (most > 0 && std::llabs(reach) > most && std::llabs(reach) > std::llabs(query.net)) {
        why = {reject::kPositionLimit, "position in " + contract.code + " would reach " + std::to_string(reach) +
                                           " lots, past the limit of " + std::to_string(most)};
        return false;
    }
    if (limits.creditCheck) {
        const OrderCost cost = CostOf(contract, query.price, query.open);
        if (Cents(query.tradingLimit) - Cents(cost.Total()) < 0) {
            why = {reject::kCreditLimit, "order cost " + SimText::FormatMoney(cost.Total()) +
                                             " exceeds the trading limit " + SimText::FormatMoney(query.tradingLimit)};
            return false;
        }
    }
    return true;
}

}  // namespace kxsim
