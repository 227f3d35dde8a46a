// The trading server: ITS verification, the account, position, fill, history, beginning-of-day
// and custom queries (paged replies, or an error with code 130 when there is nothing to send),
// and the "ORD|" order requests through the order desk. Pushes about an account go to every
// connection that follows it: one that named the account in a request or verified as its user.
#pragma once

#include <map>
#include <set>
#include <string>
#include <vector>

#include "sim/AccountBook.h"
#include "sim/Market.h"
#include "sim/OrderMatcher.h"
#include "sim/OrderDesk.h"
#include "sim/Portfolio.h"
#include "sim/Service.h"
#include "sim/SsmService.h"

namespace kxsim {

class ItsService : public Service {
public:
    ItsService(AccountBook& accounts, Market& market, Portfolio& portfolio, OrderMatcher& book, OrderDesk& desk,
               SsmService& ssm)
        : accounts_(accounts), market_(market), portfolio_(portfolio), book_(book), desk_(desk), ssm_(ssm) {}

    void OnLine(int conn, const RequestLine& request, Outbox& out) override;
    void OnClosed(int conn) override { followers_.erase(conn); }
    // Sends account messages to the followers of each account ("" = to `requester`, if any).
    void Route(const std::vector<AccountMessage>& messages, int requester, Outbox& out) const;
    // The reply a request gets when a fault orders an error in its place.
    std::string ErrorFor(const RequestLine& request, int code, const std::string& text);

private:
    using Pages = std::vector<std::string>;
    void Verify(int conn, const RequestLine& request, Outbox& out, const char* name, const char* kind);
    // Resolves tag 10 to a usable account; otherwise adds the error reply and returns null.
    const SimAccount* AccountFor(int conn, const RequestLine& request, const char* kind, Outbox& out);
    void SendPages(int conn, const Pages& pages, const char* kind, Outbox& out) const;
    void QueryAccount(int conn, const SimAccount& account, Outbox& out) const;
    Pages Positions(const SimAccount& account) const;
    Pages Trades(const SimAccount& account) const;
    Pages History(const SimAccount& account) const;
    Pages Bod(const SimAccount& account) const;
    Pages WorkingOrders(const SimAccount& account) const;
    void CustomQuery(int conn, const RequestLine& request, Outbox& out);

    AccountBook& accounts_;
    Market& market_;
    Portfolio& portfolio_;
    OrderMatcher& book_;
    OrderDesk& desk_;
    SsmService& ssm_;
    std::map<int, std::set<std::string>> followers_;  // connection -> accounts it follows
};

}  // namespace kxsim
