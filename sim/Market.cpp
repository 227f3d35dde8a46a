/*
 * Keeps contracts in a map by code; Find returns a pointer into that map, so a change made through
 * it is seen by later lookups.
 */
#include "sim/Market.h"

#include "sim/SimText.h"

namespace kxsim {

bool Market::Add(const Contract& contract) {
    if (contract.code.empty() || contract.tick <= 0 || contract.price <= 0) return false;
    contracts_[contract.code] = contract;
    return true;
}

Contract* Market::Find(const std::string& code) {
    auto it = contracts_.find(code);
    return it == contracts_.end() ? nullptr : &it->second;
}

const Contract* Market::Find(const std::string& code) const {
    auto it = contracts_.find(code);
    return it == contracts_.end() ? nullptr : &it->second;
}

std::vector<std::string> Market::RandomStep(SimRng& rng) {
    std::vector<std::string> moved;
    for (auto& [code, contract] : contracts_) {
        // A number is drawn for each contract in code order, even if it then stays put, so adding
        // a contract shifts the draws of those after it. At price 25 and tick 25, a step down
        // would give 0 and is skipped.
        int64_t step = static_cast<int64_t>(rng.Below(3)) - 1;
        int64_t next = contract.price + step * contract.tick;
        if (step == 0 || next < contract.tick) continue;
        contract.price = next;
        moved.push_back(code);
    }
    return moved;
}

std::string Market::PriceText(const Contract& contract, int64_t units) const {
    return SimText::FormatUnits(units, contract.decimals);
}

}  // namespace kxsim
