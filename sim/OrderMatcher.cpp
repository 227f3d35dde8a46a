/*
 * Keeps the orders and moves each through its gates: release by its chain, time window, stop, and
 * then the price test. New orders, changes, price moves and clock ticks all meet in Evaluate,
 * which does nothing while a gate is shut. An order is filled through Execute and ended unfilled
 * through Finish, and both hand over to EndGroups, which may end or release linked orders, so one
 * call can append events for several orders. `orders_` owns every order, finished ones included,
 * while the lookup maps hold plain pointers into it and must be kept in step.
 */
#include "sim/OrderMatcher.h"

#include <algorithm>

#include "sim/SimText.h"

namespace kxsim {
namespace {

// Everything but "0" counts as a sell, which holds because Add lets in only "0" and "1".
bool IsBuy(const SimOrder& order) { return order.ticket.side == "0"; }

}  // namespace

// Nothing is stored and no order number is used up until every check has passed. A non-null result
// means accepted, not still open: the order may already have filled or been cancelled by the time
// this returns.
const SimOrder* OrderMatcher::Add(const OrderTicket& ticket, std::vector<BookEvent>& events, Rejection& why) {
    const Contract* contract = market_.Find(ticket.contract);
    if (contract == nullptr) {
        why = {reject::kUnknownContract, "unknown contract"};
        return nullptr;
    }
    if (ticket.side != "0" && ticket.side != "1") {
        why = {reject::kBadSide, "side must be 0 (buy) or 1 (sell)"};
        return nullptr;
    }
    auto order = std::make_unique<SimOrder>();
    order->ticket = ticket;
    if (!SimText::ParseInt(ticket.quantity, order->quantity) || order->quantity <= 0 || order->quantity > 1000000) {
        why = {reject::kBadQuantity, "quantity must be a whole number of lots from 1 to 1000000"};
        return nullptr;
    }
    order->market = ticket.type == "1";
    if (!order->market) {
        if (!SimText::ParseUnits(ticket.price, contract->decimals, order->price) || order->price <= 0 ||
            order->price % contract->tick != 0) {
            why = {reject::kBadPrice, "price must be a positive multiple of the tick size"};
            return nullptr;
        }
    }
    std::string error;
    if (!ConditionParser::Parse(ticket.condition, contract->decimals, order->condition, error)) {
        why = {reject::kBadCondition, error};
        return nullptr;
    }
    const OrderCondition& condition = order->condition;
    order->orderNo = std::to_string(nextOrderNo_++);
    order->stamp = clock_.Now();
    // These two flags and the stop are the gates. An order outside a chain, or with sequence 0 or
    // 1, is released at once, while sequence 2 and up waits for the first leg. The status is
    // working only if no gate is shut.
    order->timeActive = !condition.time.present || condition.time.start == 0;
    order->stopLevel = condition.stop.activation;
    order->released = condition.oao.group.empty() || condition.oao.seq <= 1;
    order->status =
        (order->released && order->timeActive && !condition.stop.present) ? status::kWorking : status::kWaiting;
    order->text = "accepted";
    SimOrder* placed = order.get();
    // Moving the owner into the vector does not move the order itself, so `placed` and the map
    // entries stay valid when the vector grows.
    orders_.push_back(std::move(order));
    byNo_[placed->orderNo] = placed;
    liveByContract_[placed->ticket.contract].push_back(placed);
    if (!condition.oco.group.empty()) ocoGroups_[condition.oco.group].push_back(placed);
    if (!condition.oao.group.empty()) oaoGroups_[condition.oao.group].push_back(placed);
    // Reported before any evaluation, so that the acceptance comes ahead of a fill or cancel that
    // follows at once.
    Report(*placed, events);

    if (!placed->released) {
        // A later leg may arrive after the chain's first leg has already ended.
        auto outcome = oaoLeadOutcome_.find(condition.oao.group);
        // If the first leg has filled, ReleaseOaoLegs also evaluates this order, which is why the
        // function returns without calling Evaluate itself. Any other recorded outcome cancels the
        // new leg.
        if (outcome != oaoLeadOutcome_.end()) {
            if (outcome->second == status::kFilled) {
                ReleaseOaoLegs(condition.oao.group, events);
            } else {
                Finish(*placed, status::kCancelled, "first leg of the chain ended unfilled", events);
            }
            return placed;
        }
    }
    Evaluate(*placed, events);
    return placed;
}

// Finished orders stay in `byNo_`, which lets a request for one be told apart from a request for a
// number never given out.
SimOrder* OrderMatcher::FindLive(const std::string& orderNo, Rejection& why) {
    auto it = byNo_.find(orderNo);
    if (it == byNo_.end()) {
        why = {reject::kUnknownOrder, "unknown order"};
        return nullptr;
    }
    if (!it->second->Live()) {
        why = {reject::kOrderFinished, "order is no longer working"};
        return nullptr;
    }
    return it->second;
}

// Works through Finish, so linked orders are affected too: cancelling the first leg of a chain
// cancels the legs waiting for it.
bool OrderMatcher::Cancel(const std::string& orderNo, std::vector<BookEvent>& events, Rejection& why) {
    SimOrder* order = FindLive(orderNo, why);
    if (order == nullptr) return false;
    Finish(*order, status::kCancelled, "cancelled", events);
    return true;
}

// Both values are checked before the order is touched, so a refused change leaves it as it was.
// The quantity is the new total, not the rest: with 4 of 10 lots filled, 5 is accepted and 4 is
// refused.
bool OrderMatcher::Change(const std::string& orderNo, const std::string& quantity, const std::string& price,
                          bool setTag41, const std::string& tag41, std::vector<BookEvent>& events, Rejection& why) {
    SimOrder* order = FindLive(orderNo, why);
    if (order == nullptr) return false;
    const Contract* contract = market_.Find(order->ticket.contract);
    int64_t newQuantity = 0;
    if (!SimText::ParseInt(quantity, newQuantity) || newQuantity <= order->filled || newQuantity > 1000000) {
        why = {reject::kBadQuantity, "quantity must exceed the filled quantity"};
        return false;
    }
    int64_t newPrice = order->price;
    if (!order->market) {
        if (!SimText::ParseUnits(price, contract->decimals, newPrice) || newPrice <= 0 ||
            newPrice % contract->tick != 0) {
            why = {reject::kBadPrice, "price must be a positive multiple of the tick size"};
            return false;
        }
    }
    order->quantity = newQuantity;
    order->price = newPrice;
    order->ticket.quantity = std::to_string(newQuantity);
    // The text is written back from the parsed price so that ticket and order agree; a market
    // order keeps the text it had, as its price was not read.
    order->ticket.price = order->market ? order->ticket.price : SimText::FormatUnits(newPrice, contract->decimals);
    // A change carries the price and the quantity, never the condition: a stop
    // not yet triggered works at the new price once it triggers (its execution
    // value follows the price), and its trigger stays where it was placed.
    StopRule& stop = order->condition.stop;
    if (stop.present && stop.hasExec && !order->stopTriggered && !order->market) {
        stop.exec = newPrice;
        // The text has to follow the parsed value because Restore rebuilds the condition from it;
        // otherwise the old execution price would return after a restore.
        order->ticket.condition = ConditionParser::WithExecution(order->ticket.condition, order->ticket.price);
    }
    if (setTag41) order->ticket.tag41 = tag41;
    order->stamp = clock_.Now();
    order->text = "changed";
    Report(*order, events);
    // The new price may already cross the market, so the order can fill within the change, after
    // the change has been reported.
    Evaluate(*order, events);
    return true;
}

void OrderMatcher::OnPrice(const std::string& contract, std::vector<BookEvent>& events) {
    auto it = liveByContract_.find(contract);
    if (it == liveByContract_.end()) return;
    std::vector<SimOrder*> live = it->second;  // evaluation may end orders and so edit the list
    // An order ended by an earlier one in this loop is still in the copy. Its pointer stays valid
    // because `orders_` keeps it, and Evaluate skips it.
    for (SimOrder* order : live) Evaluate(*order, events);
}

void OrderMatcher::OnClock(std::vector<BookEvent>& events) {
    int64_t now = clock_.Now();
    // The timed orders are gathered first because expiring or filling one edits the lists being
    // walked.
    std::vector<SimOrder*> timed;
    for (const auto& [code, live] : liveByContract_) {
        for (SimOrder* order : live) {
            if (order->condition.time.present) timed.push_back(order);
        }
    }
    for (SimOrder* order : timed) {
        // An earlier order in this loop may have ended this one through a shared group.
        if (!order->Live()) continue;
        // The end is exclusive: at exactly the end time the order expires. The test stands outside
        // Evaluate so that it also reaches orders not yet released and orders whose window has
        // already opened.
        if (order->condition.time.end != 0 && now >= order->condition.time.end) {
            Finish(*order, status::kExpired, "time window ended", events);
        } else {
            Evaluate(*order, events);
        }
    }
}

// Passes the gates in a fixed order and falls through as each opens, so a single price move can
// start the window, trigger the stop and fill the order. Opened gates are remembered in the order
// and are not tested again.
void OrderMatcher::Evaluate(SimOrder& order, std::vector<BookEvent>& events) {
    if (!order.Live() || !order.released) return;
    const Contract* contract = market_.Find(order.ticket.contract);
    if (contract == nullptr) return;
    const OrderCondition& condition = order.condition;
    if (!order.timeActive) {
        int64_t now = clock_.Now();
        if (condition.time.end != 0 && now >= condition.time.end) {
            Finish(order, status::kExpired, "time window ended", events);
            return;
        }
        if (now < condition.time.start) return;
        order.timeActive = true;
        // With a stop still pending the order goes on waiting, so there is no new status to
        // report.
        if (!condition.stop.present) {
            order.status = status::kWorking;
            order.text = "time window started";
            order.stamp = now;
            Report(order, events);
        }
    }
    if (condition.stop.present && !order.stopTriggered) {
        UpdateTrail(order, *contract);
        bool reached = condition.stop.up ? contract->price >= order.stopLevel : contract->price <= order.stopLevel;
        if (!reached) return;
        // Stays set, so the order goes on working even if the price moves back across the level.
        order.stopTriggered = true;
        // The execution price follows the activation level when a trailing stop has moved it.
        int64_t shift = order.stopLevel - condition.stop.activation;
        int64_t exec = condition.stop.hasExec ? condition.stop.exec + shift : order.price;
        // The tolerance widens the limit in the order's disfavour. A sell stop placed at 100 with
        // execution 98 and tolerance 1, trailed up to 110, has a shift of 10, so execution is 108
        // and the limit 107; a buy adds the tolerance instead. The floor of one tick keeps a sell
        // limit above zero. Without a positive execution value the order turns into a market
        // order.
        if (exec > 0) {
            order.market = false;
            order.price = IsBuy(order) ? exec + condition.stop.toler
                                       : std::max<int64_t>(exec - condition.stop.toler, contract->tick);
        } else {
            order.market = true;
        }
        order.status = status::kWorking;
        order.text = "stop triggered";
        order.stamp = clock_.Now();
        Report(order, events);
    }
    TryFill(order, *contract, events);
}

// The first call only fixes the distance; later calls move the level, always after the price and
// never back. An ACTUP level of 110 at price 100 without TRAIL gives distance 10. If the price
// drops to 93 with step 5, the candidate is 103, and of the 7 units between, one whole step is
// taken, so the level becomes 105. Without STEP the level moves by single price units.
void OrderMatcher::UpdateTrail(SimOrder& order, const Contract& contract) {
    const StopRule& stop = order.condition.stop;
    if (stop.trail == 0 && stop.step == 0) return;
    if (!order.trailReady) {
        order.trailReady = true;
        int64_t gap = contract.price - order.stopLevel;
        order.trailDistance = stop.trail != 0 ? stop.trail : (gap < 0 ? -gap : gap);
        return;
    }
    int64_t step = stop.step != 0 ? stop.step : 1;
    if (stop.up) {
        int64_t candidate = contract.price + order.trailDistance;
        if (candidate < order.stopLevel) order.stopLevel -= (order.stopLevel - candidate) / step * step;
    } else {
        int64_t candidate = contract.price - order.trailDistance;
        if (candidate > order.stopLevel) order.stopLevel += (candidate - order.stopLevel) / step * step;
    }
}

// Fills at the market price, not at the order's limit: a buy at 101 with the market at 100 fills
// at 100. A positive liquidity caps one fill, so 10 open lots against 4 go as 4, 4 and 2 over
// three evaluations; 0 means no cap.
bool OrderMatcher::TryFill(SimOrder& order, const Contract& contract, std::vector<BookEvent>& events) {
    bool crosses = order.market || (IsBuy(order) ? contract.price <= order.price : contract.price >= order.price);
    if (!crosses) return false;
    int64_t lots = order.quantity - order.filled;
    if (contract.liquidity > 0) lots = std::min(lots, contract.liquidity);
    Execute(order, lots, contract.price, events);
    return true;
}

// Zero asks for a default: all open lots, and the order's own price, or the market's for a market
// order. The price is not held against the order's limit.
bool OrderMatcher::Fill(const std::string& orderNo, int64_t lots, int64_t price, std::vector<BookEvent>& events,
                        Rejection& why) {
    SimOrder* order = FindLive(orderNo, why);
    if (order == nullptr) return false;
    const Contract* contract = market_.Find(order->ticket.contract);
    int64_t left = order->quantity - order->filled;
    if (lots == 0) lots = left;
    if (lots < 0 || lots > left) {
        why = {reject::kBadQuantity, "lots must be from 1 to " + std::to_string(left)};
        return false;
    }
    if (price == 0) price = order->market ? contract->price : order->price;
    if (price <= 0 || price % contract->tick != 0) {
        why = {reject::kBadPrice, "price must be a positive multiple of the tick size"};
        return false;
    }
    // Opens every gate, so that lots left over from a partial fill are not held back by a window
    // or stop the fill has overridden.
    order->released = order->timeActive = order->stopTriggered = true;
    Execute(*order, lots, price, events);
    return true;
}

void OrderMatcher::Execute(SimOrder& order, int64_t lots, int64_t price, std::vector<BookEvent>& events) {
    order.filled += lots;
    // Sum of price times lots, from which an average follows: 4 lots at 100 and 2 at 103 give 606
    // over 6 lots, or 101.
    order.filledValue += static_cast<double>(price) * static_cast<double>(lots);
    order.stamp = clock_.Now();
    bool complete = order.filled == order.quantity;
    order.status = complete ? status::kFilled : status::kPartlyFilled;
    order.text = complete ? "filled" : "partly filled";
    FillRecord fill;
    fill.fillNo = nextFillNo_++;
    fill.account = order.ticket.account;
    fill.user = order.ticket.user;
    fill.contract = order.ticket.contract;
    fill.orderNo = order.orderNo;
    fill.side = order.ticket.side;
    fill.quantity = lots;
    fill.price = price;
    fill.stamp = order.stamp;
    // One event carries both the order and the fill, so no separate Report is made. It is added
    // before EndGroups, which puts the fill ahead of what it sets off in linked orders.
    events.push_back(BookEvent{order, true, fill});
    if (complete) {
        auto& live = liveByContract_[order.ticket.contract];
        live.erase(std::remove(live.begin(), live.end(), &order), live.end());
    }
    // The first fill of an OCO leg ends the other legs; a filled first OAO leg releases the rest.
    EndGroups(order, events);
}

// The status is set before EndGroups runs, so a linked leg that looks back finds this order ended
// and does not finish it again.
void OrderMatcher::Finish(SimOrder& order, char finalStatus, const std::string& text, std::vector<BookEvent>& events) {
    if (!order.Live()) return;
    order.status = finalStatus;
    order.text = text;
    order.stamp = clock_.Now();
    auto& live = liveByContract_[order.ticket.contract];
    live.erase(std::remove(live.begin(), live.end(), &order), live.end());
    Report(order, events);
    EndGroups(order, events);
}

void OrderMatcher::EndGroups(const SimOrder& order, std::vector<BookEvent>& events) {
    const OrderCondition& condition = order.condition;
    if (!condition.oco.group.empty() && order.status != status::kWaiting) {
        std::vector<SimOrder*> legs = ocoGroups_[condition.oco.group];
        for (SimOrder* leg : legs) {
            // Only released legs take part: OAO legs 2 and 3 form their pair once leg 1 has filled.
            if (leg != &order && leg->Live() && leg->released)
                Finish(*leg, status::kCancelled, "other OCO leg ended", events);
        }
    }
    if (!condition.oao.group.empty() && condition.oao.seq == 1 && !order.Live()) {
        // Recorded for legs that arrive later, since Add looks the outcome up. A first leg that is
        // only partly filled is still live and does not get here.
        oaoLeadOutcome_[condition.oao.group] = order.status;
        if (order.status == status::kFilled) {
            ReleaseOaoLegs(condition.oao.group, events);
        } else {
            std::vector<SimOrder*> legs = oaoGroups_[condition.oao.group];
            for (SimOrder* leg : legs) {
                if (leg != &order && leg->Live())
                    Finish(*leg, status::kCancelled, "first leg of the chain ended unfilled", events);
            }
        }
    }
}

// Two passes are needed. If legs 2 and 3 are also an OCO pair and leg 2 filled before leg 3 was
// released, EndGroups would pass over leg 3, which would then be released and stay live.
void OrderMatcher::ReleaseOaoLegs(const std::string& group, std::vector<BookEvent>& events) {
    std::vector<SimOrder*> legs = oaoGroups_[group];
    for (SimOrder* leg : legs) {
        if (leg->released || !leg->Live()) continue;
        leg->released = true;
        // A leg with a stop or an unopened window keeps its waiting status; Evaluate changes it
        // when that gate opens.
        if (leg->timeActive && !leg->condition.stop.present) {
            leg->status = status::kWorking;
        }
        leg->text = "released by the first leg";
        leg->stamp = clock_.Now();
        Report(*leg, events);
    }
    for (SimOrder* leg : legs) {
        if (leg->condition.oao.seq > 1) Evaluate(*leg, events);
    }
}

const SimOrder* OrderMatcher::Find(const std::string& orderNo) const {
    auto it = byNo_.find(orderNo);
    return it == byNo_.end() ? nullptr : it->second;
}

// Includes finished orders, in the order they were placed; a caller interested in open ones has to
// test Live() itself.
std::vector<const SimOrder*> OrderMatcher::OrdersOf(const std::string& account) const {
    std::vector<const SimOrder*> found;
    for (const auto& order : orders_) {
        if (order->ticket.account == account) found.push_back(order.get());
    }
    return found;
}

// The lookup maps are not saved because Restore can rebuild them from the orders.
BookState OrderMatcher::Save() const {
    BookState state;
    state.nextOrderNo = nextOrderNo_;
    state.nextFillNo = nextFillNo_;
    state.orders.reserve(orders_.size());
    for (const auto& order : orders_) state.orders.push_back(*order);
    state.oaoLeadOutcome = oaoLeadOutcome_;
    return state;
}

// Builds the new list aside and returns on the first bad order, so a failed restore leaves the
// current book unchanged. The market must already know each order's contract. The condition is
// parsed afresh from the ticket text, while progress such as the trailed level and the filled lots
// comes from the saved copy.
bool OrderMatcher::Restore(const BookState& state, std::string& error) {
    std::vector<std::unique_ptr<SimOrder>> orders;
    orders.reserve(state.orders.size());
    for (const SimOrder& saved : state.orders) {
        const Contract* contract = market_.Find(saved.ticket.contract);
        if (contract == nullptr) {
            error = "order " + saved.orderNo + ": unknown contract " + saved.ticket.contract;
            return false;
        }
        auto order = std::make_unique<SimOrder>(saved);
        std::string why;
        if (!ConditionParser::Parse(saved.ticket.condition, contract->decimals, order->condition, why)) {
            error = "order " + saved.orderNo + ": " + why;
            return false;
        }
        orders.push_back(std::move(order));
    }
    // This frees the old orders, so the maps must be cleared and refilled, and pointers handed out
    // earlier by Find or OrdersOf are no longer valid.
    orders_ = std::move(orders);
    nextOrderNo_ = state.nextOrderNo;
    nextFillNo_ = state.nextFillNo;
    oaoLeadOutcome_ = state.oaoLeadOutcome;
    byNo_.clear();
    liveByContract_.clear();
    ocoGroups_.clear();
    oaoGroups_.clear();
    for (const auto& owned : orders_) {
        SimOrder* order = owned.get();
        byNo_[order->orderNo] = order;
        if (order->Live()) liveByContract_[order->ticket.contract].push_back(order);
        if (!order->condition.oco.group.empty()) ocoGroups_[order->condition.oco.group].push_back(order);
        if (!order->condition.oao.group.empty()) oaoGroups_[order->condition.oao.group].push_back(order);
    }
    return true;
}

}  // namespace kxsim
