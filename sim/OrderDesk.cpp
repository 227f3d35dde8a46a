/*
 * Each request line is routed by its key to one handler, which copies the tags into a ticket,
 * checks the account, then the limits, and leaves the final word to the order book. The book
 * answers with a list of events, and Publish walks them in order, booking each fill into the
 * portfolio before it writes the messages that show the result. Requests, price moves, clock ticks
 * and forced actions all end in Publish, so the portfolio stays in step with the book. Refusals
 * end in Reject instead and leave the portfolio alone. Calculation answers, order images and
 * refusals draw their numbers from one shared counter.
 */
#include "sim/OrderDesk.h"

#include "sim/Reply.h"
#include "sim/ReplyFormats.h"
#include "sim/SimText.h"

namespace kxsim {
namespace {

// The order as a change asks for it: its ticket with the new quantity and price.
OrderTicket ChangedTicket(const SimOrder& order, const RequestLine& request) {
    // Starts from the stored ticket because a change line is read only for tags 4 and 3 here;
    // account, side, type and condition stay those of the order.
    OrderTicket ticket = order.ticket;
    ticket.quantity = request.Value(4);
    ticket.price = request.Value(3);
    return ticket;
}

}  // namespace

// The handler table is built once, on the first call. A key without an entry is answered to the
// requester alone, under the upper-case verb, and touches neither book nor portfolio.
void OrderDesk::Handle(const RequestLine& request, std::vector<AccountMessage>& out) {
    using Handler = void (OrderDesk::*)(const RequestLine&, std::vector<AccountMessage>&);
    static const std::map<std::string, Handler> kHandlers = {
        {"add", &OrderDesk::Add},
        {"cancel", &OrderDesk::Cancel},
        {"change", &OrderDesk::Change},
        {"calculate", &OrderDesk::Calculate},
    };
    auto it = kHandlers.find(request.Key());
    if (it == kHandlers.end()) {
        out.push_back({"", ReplyFormats::Error(SimText::Upper(request.Verb()), 100, "unknown request")});
        return;
    }
    (this->*(it->second))(request, out);
}

// Values stay as raw text, so a refusal can show the request as it was sent; the limits check and
// the book each parse them again. The user comes from the account, not from the request, and stays
// empty when the account is unknown.
OrderTicket OrderDesk::TicketOf(const RequestLine& request) const {
    OrderTicket ticket;
    ticket.contract = request.Value(0);
    ticket.account = request.Value(10);
    ticket.side = request.Value(11);
    ticket.quantity = request.Value(4);
    ticket.price = request.Value(3);
    ticket.type = request.Value(40);
    ticket.tag41 = request.Value(41);
    ticket.tag191 = request.Value(191);
    ticket.tag490 = request.Value(490);
    ticket.condition = request.Value(440);
    if (const SimAccount* account = accounts_.FindAccount(ticket.account)) ticket.user = account->user;
    return ticket;
}

// The account has to be found first, since the session is looked up by the user it belongs to.
bool OrderDesk::AccountUsable(const std::string& number, Rejection& why) const {
    const SimAccount* account = accounts_.FindAccount(number);
    if (account == nullptr) {
        why = {reject::kUnknownAccount, "unknown account"};
        return false;
    }
    if (!ssm_.LoggedIn(account->user)) {
        why = {reject::kNoSession, "not logged in"};
        return false;
    }
    return true;
}

// The checks run left to right and stop at the first failure, which is the one that fills `why`.
// The book comes last because it is the step that stores the order.
void OrderDesk::Add(const RequestLine& request, std::vector<AccountMessage>& out) {
    OrderTicket ticket = TicketOf(request);
    Rejection why;
    std::vector<BookEvent> events;
    if (!AccountUsable(ticket.account, why) || !WithinLimits(ticket, nullptr, why) ||
        book_.Add(ticket, events, why) == nullptr) {
        Reject(ticket, nullptr, why, out);
        return;
    }
    Publish(events, out);
}

bool OrderDesk::WithinLimits(const OrderTicket& ticket, const SimOrder* changed, Rejection& why) const {
    // A change of an order no longer live is the book's to refuse, with its own code.
    if (!limits_.Any() || (changed != nullptr && !changed->Live())) return true;
    const Contract* contract = market_.Find(ticket.contract);
    LimitQuery query;
    query.contract = contract;
    query.buy = ticket.side == "0";
    const bool market = changed ? changed->market : ticket.type == "1";
    query.price = contract ? contract->price : 0;
    // Repeats the checks the book makes itself, so a malformed ticket gets the book's reject code
    // and not a limit code. The null test must stay first, as the later terms read the contract's
    // decimals and tick. A market order skips the price test and keeps the contract price set
    // above.
    const bool reads = contract != nullptr && (ticket.side == "0" || ticket.side == "1") &&
                       SimText::ParseInt(ticket.quantity, query.quantity) && query.quantity > 0 &&
                       query.quantity <= 1000000 &&
                       (market || (SimText::ParseUnits(ticket.price, contract->decimals, query.price) &&
                                   query.price > 0 && query.price % contract->tick == 0));
    if (!reads) return true;
    // Only the unfilled part counts: a change to 10 lots with 4 filled leaves 6 open. A result of
    // 0 or less is left to the book, which refuses a quantity that does not exceed the filled one.
    query.open = query.quantity - (changed ? changed->filled : 0);
    if (query.open <= 0) return true;
    if (changed) {
        query.quantityBefore = changed->quantity;
        query.openBefore = changed->quantity - changed->filled;
        query.priceBefore = changed->market ? contract->price : changed->price;
    }
    const auto& holdings = portfolio_.Holdings(ticket.account);
    auto held = holdings.find(ticket.contract);
    query.net = held == holdings.end() ? 0 : held->second.quantity;
    // Adds the unfilled lots of the account's other live orders on the same contract and side; one
    // of 5 lots with 2 filled adds 3. The order being changed is left out because its own open
    // lots are already in the query.
    for (const SimOrder* other : book_.OrdersOf(ticket.account)) {
        if (other != changed && other->Live() && other->ticket.contract == ticket.contract &&
            other->ticket.side == ticket.side)
            query.sameSideOpen += other->quantity - other->filled;
    }
    // The figures are worked out only when the credit check is on, and the limit arrives as text,
    // hence the conversion.
    if (limits_.creditCheck)
        query.tradingLimit = std::stod(portfolio_.Figures(ticket.account, contract->currency, market_).tradingLimit);
    return PassesLimits(limits_, query, why);
}

void OrderDesk::Cancel(const RequestLine& request, std::vector<AccountMessage>& out) {
    const SimOrder* order = book_.Find(request.Value(6));
    Rejection why;
    std::vector<BookEvent> events;
    if (order == nullptr) {
        why = {reject::kUnknownOrder, "unknown order"};
    } else if (AccountUsable(order->ticket.account, why) && book_.Cancel(order->orderNo, events, why)) {
        Publish(events, out);
        return;
    }
    Reject(order ? order->ticket : OrderTicket{}, order, why, out);
}

// The limits see the order as it would be after the change, while the book gets the raw values.
// Passing Has(41) separately lets the book tell a missing tag 41, which keeps the stored value,
// from an empty one, which replaces it.
void OrderDesk::Change(const RequestLine& request, std::vector<AccountMessage>& out) {
    const SimOrder* order = book_.Find(request.Value(6));
    Rejection why;
    std::vector<BookEvent> events;
    if (order == nullptr) {
        why = {reject::kUnknownOrder, "unknown order"};
    } else if (AccountUsable(order->ticket.account, why) && WithinLimits(ChangedTicket(*order, request), order, why) &&
               book_.Change(order->orderNo, request.Value(4), request.Value(3), request.Has(41), request.Value(41),
                            events, why)) {
        Publish(events, out);
        return;
    }
    Reject(order ? ChangedTicket(*order, request) : ChangedTicket(SimOrder{}, request), order, why, out);
}

// Prices an order without placing it: the book is not called and the broker's limits are not
// applied. The empty first branch is deliberate, since AccountUsable has already filled `why` and
// control falls through to the Reject at the end.
void OrderDesk::Calculate(const RequestLine& request, std::vector<AccountMessage>& out) {
    OrderTicket ticket = TicketOf(request);
    Rejection why;
    const Contract* contract = market_.Find(ticket.contract);
    int64_t lots = 0;
    int64_t price = 0;
    if (!AccountUsable(ticket.account, why)) {
    } else if (contract == nullptr) {
        why = {reject::kUnknownContract, "unknown contract"};
    } else if (ticket.side != "0" && ticket.side != "1") {
        why = {reject::kBadSide, "side must be 0 (buy) or 1 (sell)"};
    } else if (!SimText::ParseInt(ticket.quantity, lots) || lots <= 0 || lots > 1000000) {
        why = {reject::kBadQuantity, "quantity must be a whole number of lots from 1 to 1000000"};
    } else if (!SimText::ParseUnits(ticket.price, contract->decimals, price) || price <= 0) {
        why = {reject::kBadPrice, "price must be positive"};
    } else {
        const OrderCost cost = CostOf(*contract, price, lots);
        const double margin = cost.margin;
        const double commission = cost.commission;
        AccountFigures figures = portfolio_.Figures(ticket.account, contract->currency, market_);
        // Tag 404 is what the limit would have left: a limit of 1000 with margin 300 and
        // commission 5 gives 695, and a negative result is not refused here.
        double limit = std::stod(figures.tradingLimit);
        out.push_back({"", Reply("image")
                               .Header("CALCD_" + std::to_string(++imageSequence_))
                               .Tag(0, ticket.contract)
                               .Tag(11, ticket.side)
                               .Tag(4, lots)
                               .Tag(3, SimText::FormatUnits(price, contract->decimals))
                               .Tag(100, SimText::FormatMoney(margin))
                               .Tag(402, SimText::FormatMoney(commission))
                               .Tag(403, SimText::FormatMoney(margin + commission))
                               .Tag(404, SimText::FormatMoney(limit - margin - commission))
                               .Tag(405, contract->currency)
                               .Tag(406, SimText::FormatUnits(contract->price, contract->decimals))
                               .Str()});
        return;
    }
    Reject(ticket, nullptr, why, out);
}

// With an order given, the image carries that order's own status and filled lots, so a refused
// cancel of a filled order still shows it as filled. Without one it shows the rejected status and
// 0 lots.
void OrderDesk::Reject(const OrderTicket& ticket, const SimOrder* order, const Rejection& why,
                       std::vector<AccountMessage>& out) {
    char orderStatus = order ? order->status : status::kRejected;
    std::string filled = order ? std::to_string(order->filled) : "0";
    out.push_back({"", ReplyFormats::RejectImage(++imageSequence_, ticket, order ? order->orderNo : "", orderStatus,
                                                 filled, why, clock_.Now())});
}

// Goes straight to Reject without asking the account, the limits or the book's rules. Reject
// appends exactly one message, which is why front() can be read.
std::string OrderDesk::Refusal(const RequestLine& request, int code, const std::string& text) {
    const SimOrder* order = book_.Find(request.Value(6));
    OrderTicket ticket = order ? order->ticket : TicketOf(request);
    std::vector<AccountMessage> out;
    Reject(ticket, order, Rejection{code, text}, out);
    return out.front().bytes;
}

void OrderDesk::Publish(const std::vector<BookEvent>& events, std::vector<AccountMessage>& out) {
    for (const BookEvent& event : events) {
        const Contract* contract = market_.Find(event.order.ticket.contract);
        if (contract == nullptr) continue;
        const std::string& account = event.order.ticket.account;
        // Must come before the messages below: the position update and the account image read the
        // portfolio after the fill, and at() throws if the contract has no holding yet.
        if (event.isFill) portfolio_.ApplyFill(event.fill, *contract);
        out.push_back({account, ReplyFormats::OrderImage(++imageSequence_, event.order, *contract)});
        if (!event.isFill) continue;
        const Holding& holding = portfolio_.Holdings(account).at(event.fill.contract);
        out.push_back({account, ReplyFormats::PositionUpdate(event.fill, holding, *contract)});
        if (const SimAccount* info = accounts_.FindAccount(account)) {
            for (size_t i = 0; i < info->currencies.size(); ++i) {
                if (info->currencies[i] == contract->currency) out.push_back({account, AccountImage(*info, i + 1)});
            }
        }
    }
}

// An index of 0 or one past the last currency makes at() throw.
std::string OrderDesk::AccountImage(const SimAccount& account, size_t index) const {
    const std::string& currency = account.currencies.at(index - 1);
    return ReplyFormats::AccountImage(static_cast<int>(index), currency,
                                      portfolio_.Figures(account.number, currency, market_));
}

// No price is passed along: the book reads it from the market, which must hold the new price
// before this call.
void OrderDesk::OnPrice(const std::string& contract, std::vector<AccountMessage>& out) {
    std::vector<BookEvent> events;
    book_.OnPrice(contract, events);
    Publish(events, out);
}

// Needs no session and skips the limits. On refusal `out` is left as it was.
bool OrderDesk::ForceFill(const std::string& orderNo, int64_t lots, int64_t price, std::vector<AccountMessage>& out,
                          Rejection& why) {
    std::vector<BookEvent> events;
    if (!book_.Fill(orderNo, lots, price, events, why)) return false;
    Publish(events, out);
    return true;
}

bool OrderDesk::ForceCancel(const std::string& orderNo, std::vector<AccountMessage>& out, Rejection& why) {
    std::vector<BookEvent> events;
    if (!book_.Cancel(orderNo, events, why)) return false;
    Publish(events, out);
    return true;
}

// Time windows open and expire only as often as this or a price move runs the book; nothing here
// keeps a timer of its own.
void OrderDesk::OnClock(std::vector<AccountMessage>& out) {
    std::vector<BookEvent> events;
    book_.OnClock(events);
    Publish(events, out);
}

}  // namespace kxsim
