// The whole simulated broker: its customers, market, clock, order book and the three servers, and
// the market events (price moves, clock steps) that run the order rules and produce pushes.
// Used only on the event loop's thread.
#pragma once

#include <cstdint>
#include <string>

#include "sim/AccountBook.h"
#include "sim/BrokerLimits.h"
#include "sim/CurrService.h"
#include "sim/ItsService.h"
#include "sim/Market.h"
#include "sim/OrderDesk.h"
#include "sim/OrderMatcher.h"
#include "sim/Portfolio.h"
#include "sim/SimClock.h"
#include "sim/SimRng.h"
#include "sim/SsmService.h"

namespace kxsim {

class Broker {
public:
    Broker(AccountBook accounts, Market market, uint64_t seed);

    Service& Ssm() { return ssm_; }
    Service& Its() { return its_; }
    Service& Curr() { return curr_; }
    SsmService& Sessions() { return ssm_; }
    ItsService& Trading() { return its_; }
    Portfolio& Holdings() { return portfolio_; }
    AccountBook& Accounts() { return accounts_; }
    Market& Prices() { return market_; }
    SimClock& Clock() { return clock_; }
    SimRng& Rng() { return rng_; }
    const OrderMatcher& Orders() const { return book_; }
    // The limits new orders and changes must pass; all off unless set.
    BrokerLimits& Limits() { return limits_; }
    void NumberOrdersFrom(int64_t first) { book_.NumberOrdersFrom(first); }
    // The state file taken up again at start (see OrderMatcher::Restore).
    bool RestoreOrders(const BookState& state, std::string& error) { return book_.Restore(state, error); }

    // Sets a price (in the contract's decimal text) and runs the market rules; false when the
    // contract or the price is not valid. Setting the same price again runs the rules again.
    bool SetPrice(const std::string& contract, const std::string& price, Outbox& out);
    // Moves a price by whole ticks (never below one tick) and runs the market rules; false for
    // an unknown contract.
    bool MovePrice(const std::string& contract, int64_t ticks, Outbox& out);
    void SetLiquidity(const std::string& contract, int64_t lots);
    // The broker fills or cancels an order of its own accord; false with the reason when the
    // order is unknown or finished, or the lots or price are refused. `price` "" = the default.
    bool FillOrder(const std::string& orderNo, int64_t lots, const std::string& price, Outbox& out,
                   std::string& error);
    bool CancelOrder(const std::string& orderNo, Outbox& out, std::string& error);
    // Moves prices by one seeded random step each, `steps` times.
    void Step(int steps, Outbox& out);
    bool SetClock(int64_t stamp, Outbox& out);
    void AdvanceClock(int64_t seconds, Outbox& out);
    // Runs the time rules; the loop calls it about once a second when the clock follows local time.
    void ClockTick(Outbox& out);

private:
    void PriceMoved(const std::string& contract, Outbox& out);
    std::string RefusalText(const std::string& orderNo, const Rejection& why) const;

    AccountBook accounts_;
    Market market_;
    SimRng rng_;
    SimClock clock_;
    Portfolio portfolio_;
    BrokerLimits limits_;
    OrderMatcher book_;
    SsmService ssm_;
    OrderDesk desk_;
    ItsService its_;
    CurrService curr_;
};

}  // namespace kxsim
