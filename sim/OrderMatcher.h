// The simulated broker's order matcher: it accepts, changes and cancels orders, keeps conditional
// orders waiting until their stop price or time window is reached, fills working orders against
// the market's last price (at most the contract's liquidity per order and market event) and runs
// the OCO and OAO group rules. Every change of an order is reported as an event carrying a copy of
// the order as it was at that moment, so the images sent keep the order of what happened.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "sim/Market.h"
#include "sim/OrderCondition.h"
#include "sim/Portfolio.h"
#include "sim/ReplyCodes.h"
#include "sim/SimClock.h"

namespace kxsim {

// Status texts of an order image.
namespace status {
constexpr char kWaiting = '0';  // condition not met yet (stop, time window, OAO leg not released)
constexpr char kWorking = '1';
constexpr char kPartlyFilled = '2';
constexpr char kFilled = '3';
constexpr char kCancelled = '4';
constexpr char kExpired = '5';
constexpr char kRejected = '6';
}  // namespace status

struct OrderTicket {
    std::string account;
    std::string user;
    std::string contract;
    std::string side;
    std::string quantity;
    std::string price;
    std::string type;  // tag 40: "1" market, anything else a limit order
    std::string tag41;
    std::string tag191;
    std::string tag490;
    std::string condition;
};

struct SimOrder {
    std::string orderNo;
    OrderTicket ticket;
    OrderCondition condition;
    int64_t quantity = 0;
    int64_t filled = 0;
    int64_t price = 0;  // limit price in units; unused for a market order
    bool market = false;
    double filledValue = 0;  // sum of fill price units x lots
    char status = status::kWorking;
    std::string text;  // reason of the last change
    int64_t stamp = 0;
    // Condition progress.
    bool released = true;  // false for OAO legs 2 and 3 until leg 1 has filled
    bool timeActive = true;
    bool stopTriggered = false;
    bool trailReady = false;
    int64_t stopLevel = 0;
    int64_t trailDistance = 0;

    bool Live() const {
        return status == status::kWaiting || status == status::kWorking || status == status::kPartlyFilled;
    }
};

struct BookEvent {
    SimOrder order;       // the order after the change
    bool isFill = false;  // a fill happened; `fill` says what
    FillRecord fill;
};

struct Rejection {
    int code = 0;
    std::string text;
};

// Everything the book keeps, as the state file saves it: the next numbers and every order in
// order of arrival (the conditions are read again from each order's ticket).
struct BookState {
    int64_t nextOrderNo = 100001;
    int64_t nextFillNo = 1;
    std::vector<SimOrder> orders;
    std::map<std::string, char> oaoLeadOutcome;  // final status of each chain's leg 1
};

class OrderMatcher {
public:
    OrderMatcher(Market& market, SimClock& clock) : market_(market), clock_(clock) {}

    // nullptr and `why` when the ticket is refused; otherwise the new order, with its events.
    const SimOrder* Add(const OrderTicket& ticket, std::vector<BookEvent>& events, Rejection& why);
    bool Cancel(const std::string& orderNo, std::vector<BookEvent>& events, Rejection& why);
    // Fills a live order now, whatever the market: `lots` (0 = all that is left) at `price` units
    // (0 = its limit price, or the last price for a market order). A waiting order counts as
    // triggered from then on. The OCO and OAO rules run as for a fill by the market.
    bool Fill(const std::string& orderNo, int64_t lots, int64_t price, std::vector<BookEvent>& events, Rejection& why);
    // `tag41` is applied only when `setTag41` is true.
    bool Change(const std::string& orderNo, const std::string& quantity, const std::string& price, bool setTag41,
                const std::string& tag41, std::vector<BookEvent>& events, Rejection& why);
    // Re-evaluates the live orders of a contract after its price changed (or was set again).
    void OnPrice(const std::string& contract, std::vector<BookEvent>& events);
    // Activates and expires time-conditioned orders of every contract.
    void OnClock(std::vector<BookEvent>& events);

    const SimOrder* Find(const std::string& orderNo) const;
    BookState Save() const;
    // Replaces the whole book; false with the reason (and the book as it was) when an order's
    // contract is unknown or its condition does not read.
    bool Restore(const BookState& state, std::string& error);
    // The next new order gets `first` (at start, before any order).
    void NumberOrdersFrom(int64_t first) { nextOrderNo_ = first; }
    int64_t NextOrderNo() const { return nextOrderNo_; }
    std::vector<const SimOrder*> OrdersOf(const std::string& account) const;

private:
    SimOrder* FindLive(const std::string& orderNo, Rejection& why);
    void Evaluate(SimOrder& order, std::vector<BookEvent>& events);
    bool TryFill(SimOrder& order, const Contract& contract, std::vector<BookEvent>& events);
    void Execute(SimOrder& order, int64_t lots, int64_t price, std::vector<BookEvent>& events);
    void UpdateTrail(SimOrder& order, const Contract& contract);
    void Finish(SimOrder& order, char finalStatus, const std::string& text, std::vector<BookEvent>& events);
    void EndGroups(const SimOrder& order, std::vector<BookEvent>& events);
    void ReleaseOaoLegs(const std::string& group, std::vector<BookEvent>& events);
    void Report(const SimOrder& order, std::vector<BookEvent>& events) {
        events.push_back(BookEvent{order, false, {}});
    }

    Market& market_;
    SimClock& clock_;
    int64_t nextOrderNo_ = 100001;
    int64_t nextFillNo_ = 1;
    std::vector<std::unique_ptr<SimOrder>> orders_;  // in order of arrival
    std::map<std::string, SimOrder*> byNo_;
    std::map<std::string, std::vector<SimOrder*>> liveByContract_;
    std::map<std::string, std::vector<SimOrder*>> ocoGroups_;
    std::map<std::string, std::vector<SimOrder*>> oaoGroups_;
    std::map<std::string, char> oaoLeadOutcome_;  // final status of each chain's leg 1
};

}  // namespace kxsim
