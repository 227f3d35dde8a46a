#include "sim/SimOptions.h"

namespace kxsim {

Market SimOptions::DemoMarket() {
    Market market;
    // code, currency, decimals, tick, price, multiplier, margin ratio, liquidity, commission
    market.Add(Contract{"FUTA", "USD", 2, 25, 450000, 50.0, 0.08, 0, 2.0});
    market.Add(Contract{"FUTB", "USD", 1, 5, 185000, 20.0, 0.1, 0, 1.5});
    market.Add(Contract{"FUTH", "HKD", 0, 1, 18000, 50.0, 0.12, 0, 10.0});
    return market;
}

std::vector<std::pair<std::string, BodRecord>> SimOptions::DemoBod() {
    return {{"DEMO001", BodRecord{"FUTA", 2, 449000}}};
}

}  // namespace kxsim
