/*
 * Turns outside events (a new price, a clock step, a forced fill or cancel) into changes of the
 * simulated market and the messages that follow from them. Each event first updates the market or
 * clock, then lets the order desk apply its rules and collect account messages, which the trading
 * service routes to the caller's outbox. Price changes share PriceMoved and clock changes share
 * ClockTick, so the rules run the same way whoever caused the event.
 */
#include "sim/Broker.h"

#include <algorithm>
#include <limits>

#include "sim/SimText.h"

namespace kxsim {

// Members are built in the order the header declares them, not the order of this list. A member
// passed to another's constructor must therefore be declared above it there.
Broker::Broker(AccountBook accounts, Market market, uint64_t seed)
    : accounts_(std::move(accounts)),
      market_(std::move(market)),
      rng_(seed),
      book_(market_, clock_),
      ssm_(accounts_, rng_),
      desk_(accounts_, market_, portfolio_, book_, clock_, ssm_, limits_),
      its_(accounts_, market_, portfolio_, book_, desk_, ssm_),
      curr_(market_, clock_) {
    for (const auto& [number, account] : accounts_.Accounts()) portfolio_.Open(account);
}

bool Broker::SetPrice(const std::string& contract, const std::string& price, Outbox& out) {
    Contract* info = market_.Find(contract);
    int64_t units = 0;
    if (info == nullptr || !SimText::ParseUnits(price, info->decimals, units) || units <= 0) return false;
    // Stored before PriceMoved, so that the rules run with the new price already in the market.
    info->price = units;
    PriceMoved(contract, out);
    return true;
}

bool Broker::MovePrice(const std::string& contract, int64_t ticks, Outbox& out) {
    Contract* info = market_.Find(contract);
    if (info == nullptr) return false;
    const int64_t most = (std::numeric_limits<int64_t>::max() / 4) / info->tick;  // no overflow below
    // The tick must be above zero, as it divides above and is the lowest price here. With price 20
    // and tick 5, a move of -10 ticks gives -30, which is raised to 5.
    info->price = std::max(info->price + std::clamp(ticks, -most, most) * info->tick, info->tick);
    PriceMoved(contract, out);
    return true;
}

bool Broker::FillOrder(const std::string& orderNo, int64_t lots, const std::string& price, Outbox& out,
                       std::string& error) {
    const SimOrder* order = book_.Find(orderNo);
    // An unknown order leaves the contract null, which skips the price check and lets ForceFill
    // give the reason. With an empty price, units stays 0 and goes to ForceFill that way.
    const Contract* contract = order ? market_.Find(order->ticket.contract) : nullptr;
    int64_t units = 0;
    if (contract != nullptr && !price.empty() && (!SimText::ParseUnits(price, contract->decimals, units) || units <= 0)) {
        error = "bad price for " + contract->code + ": " + price;
        return false;
    }
    std::vector<AccountMessage> messages;
    Rejection why;
    if (!desk_.ForceFill(orderNo, lots, units, messages, why)) {
        error = RefusalText(orderNo, why);
        return false;
    }
    its_.Route(messages, 0, out);
    return true;
}

bool Broker::CancelOrder(const std::string& orderNo, Outbox& out, std::string& error) {
    std::vector<AccountMessage> messages;
    Rejection why;
    if (!desk_.ForceCancel(orderNo, messages, why)) {
        error = RefusalText(orderNo, why);
        return false;
    }
    its_.Route(messages, 0, out);
    return true;
}

std::string Broker::RefusalText(const std::string& orderNo, const Rejection& why) const {
    // These two codes get wording that names the order; other refusals keep the text they came
    // with.
    if (why.code == reject::kUnknownOrder) return "unknown order: " + orderNo;
    if (why.code == reject::kOrderFinished) return "order " + orderNo + " is no longer working";
    return why.text;
}

void Broker::SetLiquidity(const std::string& contract, int64_t lots) {
    if (Contract* info = market_.Find(contract)) info->liquidity = lots < 0 ? 0 : lots;
}

void Broker::Step(int steps, Outbox& out) {
    for (int i = 0; i < steps; ++i) {
        // Each contract's rules run to the end before those of the next one in the list.
        for (const std::string& contract : market_.RandomStep(rng_)) PriceMoved(contract, out);
    }
}

bool Broker::SetClock(int64_t stamp, Outbox& out) {
    if (!clock_.SetManual(stamp)) return false;
    ClockTick(out);
    return true;
}

void Broker::AdvanceClock(int64_t seconds, Outbox& out) {
    clock_.Advance(seconds);
    ClockTick(out);
}

void Broker::ClockTick(Outbox& out) {
    std::vector<AccountMessage> messages;
    desk_.OnClock(messages);
    its_.Route(messages, 0, out);
}

void Broker::PriceMoved(const std::string& contract, Outbox& out) {
    // The quote service handles the move before the desk's rules run, so its turn at the outbox
    // comes ahead of the order messages.
    curr_.OnPrice(contract, out);
    std::vector<AccountMessage> messages;
    desk_.OnPrice(contract, messages);
    its_.Route(messages, 0, out);
}

}  // namespace kxsim
