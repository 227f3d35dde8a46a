// The order side of the trading server: turns "ORD|..." request lines into order book operations
// and the book's events into the messages a broker pushes: order images, rejected-order images,
// calculation answers, and on every fill the position update and the currency's account image.
// New orders and changes pass the broker's limits (BrokerLimits) before they reach the book.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "sim/AccountBook.h"
#include "sim/BrokerLimits.h"
#include "sim/Market.h"
#include "sim/OrderMatcher.h"
#include "sim/Portfolio.h"
#include "sim/RequestLine.h"
#include "sim/SimClock.h"
#include "sim/SsmService.h"

namespace kxsim {

// A message for the connections that follow an account; "" sends it to the requester only.
struct AccountMessage {
    std::string account;
    std::string bytes;
};

class OrderDesk {
public:
    OrderDesk(AccountBook& accounts, Market& market, Portfolio& portfolio, OrderMatcher& book, SimClock& clock,
              const SsmService& ssm, const BrokerLimits& limits)
        : accounts_(accounts),
          market_(market),
          portfolio_(portfolio),
          book_(book),
          clock_(clock),
          ssm_(ssm),
          limits_(limits) {}

    void Handle(const RequestLine& request, std::vector<AccountMessage>& out);
    void OnPrice(const std::string& contract, std::vector<AccountMessage>& out);
    void OnClock(std::vector<AccountMessage>& out);
    // The broker's own actions on an order (no client request): a fill whatever the market, or
    // a cancel. False with `why` when the order is unknown or finished, or a value is refused.
    bool ForceFill(const std::string& orderNo, int64_t lots, int64_t price, std::vector<AccountMessage>& out,
                   Rejection& why);
    bool ForceCancel(const std::string& orderNo, std::vector<AccountMessage>& out, Rejection& why);
    // A rejected-order image for a request refused before it reached the book (fault injection).
    std::string Refusal(const RequestLine& request, int code, const std::string& text);
    // The figures of one currency of an account as an account image (index counts from 1).
    std::string AccountImage(const SimAccount& account, size_t index) const;

private:
    void Add(const RequestLine& request, std::vector<AccountMessage>& out);
    void Cancel(const RequestLine& request, std::vector<AccountMessage>& out);
    void Change(const RequestLine& request, std::vector<AccountMessage>& out);
    void Calculate(const RequestLine& request, std::vector<AccountMessage>& out);
    void Publish(const std::vector<BookEvent>& events, std::vector<AccountMessage>& out);
    void Reject(const OrderTicket& ticket, const SimOrder* order, const Rejection& why,
                std::vector<AccountMessage>& out);
    OrderTicket TicketOf(const RequestLine& request) const;
    // Refuses requests for unknown accounts and accounts whose user has no session.
    bool AccountUsable(const std::string& account, Rejection& why) const;
    // Refuses a new order (`changed` null) or a change of `changed` that passes a limit; a
    // ticket whose contract, side, quantity or price does not read is left to the book.
    bool WithinLimits(const OrderTicket& ticket, const SimOrder* changed, Rejection& why) const;

    AccountBook& accounts_;
    Market& market_;
    Portfolio& portfolio_;
    OrderMatcher& book_;
    SimClock& clock_;
    const SsmService& ssm_;
    const BrokerLimits& limits_;
    int64_t imageSequence_ = 0;
};

}  // namespace kxsim
