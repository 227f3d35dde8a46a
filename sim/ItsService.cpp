/*
 * Answers request lines by adding replies to an outbox, and keeps for each connection the set of
 * accounts it follows. OnLine picks the path: order requests go to the desk and their messages
 * through Route, while account queries resolve an account, build their pages and leave as one
 * reply. Following is a side effect of a successful Verify, of AccountFor and of order requests,
 * and it decides who gets later pushes.
 */
#include "sim/ItsService.h"

#include "sim/ReplyFormats.h"
#include "sim/SimText.h"

namespace kxsim {

void ItsService::OnLine(int conn, const RequestLine& request, Outbox& out) {
    if (request.Prefix() == "DDS" || request.Key() == "ping") return;  // accepted, never answered
    if (request.Prefix() == "ORD") {
        std::vector<AccountMessage> messages;
        if (request.Has(10)) followers_[conn].insert(request.Value(10));
        if (const SimOrder* order = book_.Find(request.Value(6))) followers_[conn].insert(order->ticket.account);
        desk_.Handle(request, messages);
        Route(messages, conn, out);
        return;
    }
    const std::string& key = request.Key();
    if (key == "verify") return Verify(conn, request, out, "session", "VERIFY");
    if (key == "verifysession") return Verify(conn, request, out, "session_its", "VERIFYSESSION");
    if (key == "customquery") return CustomQuery(conn, request, out);
    if (key == "boddata") {
        // No account tag is read for this request. The first followed account in set order is
        // taken, so a connection following B2 and A1 gets A1; with none followed, it is the first
        // account of the user that LastUser names.
        const SimAccount* account = nullptr;
        auto followed = followers_.find(conn);
        if (followed != followers_.end() && !followed->second.empty()) {
            account = accounts_.FindAccount(*followed->second.begin());
        } else if (SimUser* user = accounts_.FindUser(ssm_.LastUser()); user && !user->accounts.empty()) {
            account = accounts_.FindAccount(user->accounts.front());
        }
        if (account == nullptr || !ssm_.LoggedIn(account->user)) {
            out.push_back({conn, ReplyFormats::Error("BODDATA", reject::kNoSession, "not logged in")});
            return;
        }
        return SendPages(conn, Bod(*account), "BODDATA", out);
    }
    using Query = Pages (ItsService::*)(const SimAccount&) const;
    // A null entry marks a known request that has no pages here, so it ends in the no-data error
    // and not in the unknown-request one.
    static const std::map<std::string, Query> kQueries = {
        {"position", &ItsService::Positions}, {"querytrade", &ItsService::Trades},
        {"history", &ItsService::History},    {"querysuborder", &ItsService::WorkingOrders},
        {"querymoneyvoucher", nullptr},
    };
    std::string kind = SimText::Upper(request.Verb());
    if (key == "queryaccount") {
        if (const SimAccount* account = AccountFor(conn, request, kind.c_str(), out)) QueryAccount(conn, *account, out);
        return;
    }
    // Looked up before the account, so an unknown request is reported as such whatever account it
    // names, and adds nothing to follow.
    auto query = kQueries.find(key);
    if (query == kQueries.end()) {
        out.push_back({conn, ReplyFormats::Error(kind, reject::kBadRequest, "unknown request")});
        return;
    }
    const SimAccount* account = AccountFor(conn, request, kind.c_str(), out);
    if (account == nullptr) return;
    SendPages(conn, query->second ? (this->*(query->second))(*account) : Pages{}, kind.c_str(), out);
}

void ItsService::Route(const std::vector<AccountMessage>& messages, int requester, Outbox& out) const {
    for (const AccountMessage& message : messages) {
        // The requester gets each message once, whether or not it follows the account, and is
        // skipped among the followers. If 3 asks while 3 and 5 follow, each gets one copy.
        // Requester 0 means no connection asked, so only followers are served.
        if (requester != 0) out.push_back({requester, message.bytes});
        if (message.account.empty()) continue;
        for (const auto& [conn, accounts] : followers_) {
            if (conn != requester && accounts.count(message.account)) out.push_back({conn, message.bytes});
        }
    }
}

std::string ItsService::ErrorFor(const RequestLine& request, int code, const std::string& text) {
    if (request.Prefix() == "ORD") return desk_.Refusal(request, code, text);
    return ReplyFormats::Error(SimText::Upper(request.Verb()), code, text);
}

// Tag 0 carries the session and tag 13 the user; the session must be valid for that user before
// the connection follows all of the user's accounts. The null test comes first because the session
// check reads the user's name.
void ItsService::Verify(int conn, const RequestLine& request, Outbox& out, const char* name, const char* kind) {
    SimUser* user = accounts_.FindUser(request.Value(13));
    if (user == nullptr || !ssm_.SessionValid(request.Value(0), user->name)) {
        out.push_back({conn, ReplyFormats::Error(kind, reject::kNoSession, "session not valid")});
        return;
    }
    for (const std::string& account : user->accounts) followers_[conn].insert(account);
    out.push_back({conn, ReplyFormats::Session(name, request.Value(0), *user)});
}

const SimAccount* ItsService::AccountFor(int conn, const RequestLine& request, const char* kind, Outbox& out) {
    const SimAccount* account = accounts_.FindAccount(request.Value(10));
    if (account == nullptr) {
        out.push_back({conn, ReplyFormats::Error(kind, reject::kUnknownAccount, "unknown account")});
        return nullptr;
    }
    if (!ssm_.LoggedIn(account->user)) {
        out.push_back({conn, ReplyFormats::Error(kind, reject::kNoSession, "not logged in")});
        return nullptr;
    }
    // Reached only after both checks, so a refused request adds no account to follow.
    followers_[conn].insert(account->number);
    return account;
}

void ItsService::SendPages(int conn, const Pages& pages, const char* kind, Outbox& out) const {
    if (pages.empty()) {
        out.push_back({conn, ReplyFormats::Error(kind, reject::kNoData, "no data")});
        return;
    }
    std::string all;
    for (const std::string& page : pages) all += page;
    out.push_back({conn, std::move(all)});  // one write for the whole reply
}

void ItsService::QueryAccount(int conn, const SimAccount& account, Outbox& out) const {
    // The summary uses the account's first currency, so the list must not be empty. One image per
    // currency follows, numbered from 1, in the same write.
    std::string reply =
        ReplyFormats::AccountSummary(portfolio_.Figures(account.number, account.currencies.front(), market_));
    for (size_t i = 1; i <= account.currencies.size(); ++i) reply += desk_.AccountImage(account, i);
    out.push_back({conn, std::move(reply)});
}

ItsService::Pages ItsService::Positions(const SimAccount& account) const {
    // Filtered before paging, because each page is given its number and the total: three holdings
    // with one at quantity 0 give 1 of 2 and 2 of 2. The filter also drops contracts the market
    // lacks, as the page step dereferences the lookup.
    std::vector<std::pair<const std::string*, const Holding*>> open;
    for (const auto& [code, holding] : portfolio_.Holdings(account.number)) {
        if (holding.quantity != 0 && market_.Find(code)) open.emplace_back(&code, &holding);
    }
    Pages pages;
    for (size_t i = 0; i < open.size(); ++i) {
        pages.push_back(ReplyFormats::PositionPage(i + 1, open.size(), *open[i].first, *open[i].second,
                                                   *market_.Find(*open[i].first)));
    }
    return pages;
}

ItsService::Pages ItsService::Trades(const SimAccount& account) const {
    const std::vector<FillRecord>& fills = portfolio_.Fills(account.number);
    Pages pages;
    for (size_t i = 0; i < fills.size(); ++i) {
        pages.push_back(ReplyFormats::TradePage(i + 1, fills.size(), fills[i], *market_.Find(fills[i].contract)));
    }
    return pages;
}

ItsService::Pages ItsService::History(const SimAccount& account) const {
    // Finished orders are collected first since each page needs their total; live ones are left to
    // WorkingOrders.
    std::vector<const SimOrder*> finished;
    for (const SimOrder* order : book_.OrdersOf(account.number)) {
        if (!order->Live()) finished.push_back(order);
    }
    Pages pages;
    for (size_t i = 0; i < finished.size(); ++i) {
        pages.push_back(ReplyFormats::HistoryPage(i + 1, finished.size(), *finished[i],
                                                  *market_.Find(finished[i]->ticket.contract)));
    }
    return pages;
}

ItsService::Pages ItsService::Bod(const SimAccount& account) const {
    const std::vector<BodRecord>& bod = portfolio_.Bod(account.number);
    Pages pages;
    for (size_t i = 0; i < bod.size(); ++i) {
        pages.push_back(ReplyFormats::BodPage(i + 1, bod.size(), bod[i], market_.Find(bod[i].contract)));
    }
    return pages;
}

ItsService::Pages ItsService::WorkingOrders(const SimAccount& account) const {
    // The live orders as order images, as they would be pushed again after a reconnect.
    Pages pages;
    // Counts live orders only, so the images run 1, 2, 3 without gaps where finished orders lie
    // between. No total is passed, so one pass is enough.
    int64_t sequence = 0;
    for (const SimOrder* order : book_.OrdersOf(account.number)) {
        if (order->Live()) {
            pages.push_back(ReplyFormats::OrderImage(++sequence, *order, *market_.Find(order->ticket.contract)));
        }
    }
    return pages;
}

void ItsService::CustomQuery(int conn, const RequestLine& request, Outbox& out) {
    std::string name = request.Value(457);
    // Needs no account or login: tag 0 holds the contract code. The account query below goes
    // through AccountFor, so it needs a logged-in user and makes the connection follow the
    // account.
    if (name == "GetMarginRatio") {
        const Contract* contract = market_.Find(request.Value(0));
        out.push_back({conn, contract ? ReplyFormats::MarginRatio(contract->code, contract->marginRatio)
                                      : ReplyFormats::Error("CUSTOMQUERY", reject::kNoData, "no data")});
        return;
    }
    if (name == "GetAccountInfo") {
        if (const SimAccount* account = AccountFor(conn, request, "CUSTOMQUERY", out)) {
            out.push_back({conn, ReplyFormats::AccountInfo(account->number, account->accountType)});
        }
        return;
    }
    out.push_back({conn, ReplyFormats::Error("CUSTOMQUERY", reject::kBadRequest, "unknown query")});
}

}  // namespace kxsim
