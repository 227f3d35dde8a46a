// The simulated market: each contract has a last price that moves on a timer (a seeded random
// walk of whole ticks) or on command. Prices are integer units of 10^-decimals of the contract.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "sim/SimRng.h"

namespace kxsim {

struct Contract {
    std::string code;
    std::string currency = "USD";
    int decimals = 2;
    int64_t tick = 1;          // price units per tick
    int64_t price = 100;       // last price, in price units
    double multiplier = 1.0;   // money per price point and lot
    double marginRatio = 0.1;  // margin as a share of the contract value
    int64_t liquidity = 0;     // most lots one order fills per market event; 0 = no limit
    double commission = 2.0;   // money per lot filled
};

class Market {
public:
    // Adds or replaces a contract; false when its tick or price is not positive.
    bool Add(const Contract& contract);
    Contract* Find(const std::string& code);
    const Contract* Find(const std::string& code) const;
    // Moves every contract by -1, 0 or +1 tick (never below one tick); returns the codes that moved.
    std::vector<std::string> RandomStep(SimRng& rng);
    const std::map<std::string, Contract>& Contracts() const { return contracts_; }
    std::string PriceText(const Contract& contract, int64_t units) const;

private:
    std::map<std::string, Contract> contracts_;
};

}  // namespace kxsim
