/*
 * Turns broker records into bar-separated messages by chaining calls on a Reply, so the order of
 * calls in a function is the order of the fields sent. Prices held as whole units become text
 * through SimText::FormatUnits with the contract's decimals, and averages go through
 * Portfolio::AverageText. Nothing is kept between calls: sequence numbers, page positions and
 * stamps come from the caller. One tag number can carry different fields in different messages, so
 * a tag has meaning only together with the message's name.
 */
#include "sim/ReplyFormats.h"

#include <cstdio>

#include "sim/Reply.h"
#include "sim/SimText.h"

namespace kxsim {
namespace {

// Fills a temporary Holding so that an order's average is written by the same routine as a
// position's. A filledValue of 1350300 over 3 lots gives 450100 units. An unfilled order returns
// an empty text first, which also keeps zero out of the divisor.
std::string AverageFill(const SimOrder& order, const Contract& info) {
    if (order.filled == 0) return "";
    Holding average;
    average.quantity = order.filled;
    average.averageUnits = order.filledValue / static_cast<double>(order.filled);
    return Portfolio::AverageText(average, info);
}

// The nine account figures, as the summary and every currency image carry them.
Reply& WithFigures(Reply& reply, const AccountFigures& f) {
    // The chain returns the reference it was given, so the caller's Reply has to live in a named
    // variable until Str() has built the message.
    return reply.Tag(155, f.tradingLimit)
        .Tag(156, f.balance)
        .Tag(185, f.marginInUse)
        .Tag(186, f.unrealised)
        .Tag(468, f.webTradingLimit)
        .Tag(604, f.realised)
        .Tag(606, f.commission)
        .Tag(607, f.equity)
        .Tag(996, f.creditLimit);
}

// The order image has one field for two possible groups: the oao group wins, the oco group stands
// in when that is empty, and with neither the field is empty.
std::string GroupOf(const SimOrder& order) {
    return order.condition.oao.group.empty() ? order.condition.oco.group : order.condition.oao.group;
}

}  // namespace

std::string ReplyFormats::Error(std::string_view kind, int code, std::string_view text) {
    return Reply("error").Tag(9, kind).Tag(39, code).Tag(25, text).Str();
}

std::string ReplyFormats::Session(std::string_view name, const std::string& sessionId, const SimUser& user) {
    Reply reply(name);
    // The zero is passed as text because a literal 0 converts equally well to int64_t and to a
    // null char pointer, which makes the call ambiguous. Only the first account is named; a user
    // without accounts gets an empty field.
    reply.Tag(39, "0").Tag(0, sessionId).Tag(13, user.name).Tag(191, user.accounts.empty() ? "" : user.accounts[0]);
    // Keywords take consecutive tags in their stored order: three of them fill 201, 202 and 203,
    // and with none the message ends after tag 191.
    int tag = 201;
    for (const std::string& keyword : user.keywords) reply.Tag(tag++, keyword);
    return reply.Str();
}

std::string ReplyFormats::Password(const std::string& newPassword) {
    return Reply("password").Tag(25, newPassword).Str();
}

std::string ReplyFormats::AccountSummary(const AccountFigures& f) {
    Reply reply("queryaccount");
    return WithFigures(reply, f).Str();
}

std::string ReplyFormats::AccountImage(int index, const std::string& currency, const AccountFigures& f) {
    Reply reply("image");
    reply.Header("ACCT" + std::to_string(index)).Tag(23, currency);
    return WithFigures(reply, f).Str();
}

// The index and count are written as given, so 2 and 3 make the header "2/3"; numbering the pages
// is the caller's task.
std::string ReplyFormats::PositionPage(size_t index, size_t count, const std::string& contract, const Holding& holding,
                                       const Contract& info) {
    return Reply("position")
        .Header(std::to_string(index) + "/" + std::to_string(count))
        .Tag(0, contract)
        .Tag(4, holding.quantity)
        .Tag(115, Portfolio::AverageText(holding, info))
        .Str();
}

std::string ReplyFormats::TradePage(size_t index, size_t count, const FillRecord& fill, const Contract& info) {
    return Reply("querytrade")
        .Header(std::to_string(index) + "/" + std::to_string(count))
        .Tag(0, fill.contract)
        .Tag(3, SimText::FormatUnits(fill.price, info.decimals))
        .Tag(4, fill.quantity)
        .Tag(5, fill.orderNo)
        .Tag(7, fill.fillNo)
        .Tag(8, fill.stamp)
        .Tag(10, fill.account)
        .Tag(11, fill.side)
        .Tag(13, fill.user)
        .Tag(33, info.currency)
        .Str();
}

// The price is the ticket's own text, where OrderImage formats the order's units. The status is
// wrapped in a string because a bare char would pick the integer overload and 'A' would go out as
// 65. The average fill is under tag 134 and the type under 42, while OrderImage puts the average
// under 42 and the type under 40.
std::string ReplyFormats::HistoryPage(size_t index, size_t count, const SimOrder& order, const Contract& info) {
    return Reply("history")
        .Header(std::to_string(index) + "/" + std::to_string(count))
        .Tag(0, order.ticket.contract)
        .Tag(4, order.quantity)
        .Tag(3, order.ticket.price)
        .Tag(400, "Z")
        .Tag(5, std::string(1, order.status))
        .Tag(6, order.orderNo)
        .Tag(11, order.ticket.side)
        .Tag(33, order.stamp)
        .Tag(34, order.filled)
        .Tag(134, AverageFill(order, info))
        .Tag(42, order.ticket.type)
        .Str();
}

// A null info is allowed and means no decimals: a price of 449000 units then reads "449000", where
// a contract with two decimals gives "4490.00".
std::string ReplyFormats::BodPage(size_t index, size_t count, const BodRecord& bod, const Contract* info) {
    return Reply("boddata")
        .Header(std::to_string(index) + "/" + std::to_string(count))
        .Tag(0, bod.contract)
        .Tag(4, bod.quantity)
        .Tag(115, SimText::FormatUnits(bod.price, info ? info->decimals : 0))
        .Str();
}

// A limit price is rendered from the order's units and not from the ticket's text, so 450025 with
// two decimals reads "4500.25" however the client wrote it.
std::string ReplyFormats::OrderPrice(const SimOrder& order, const Contract& info) {
    return order.market ? order.ticket.price : SimText::FormatUnits(order.price, info.decimals);
}

// Quantity, status and filled lots come from the order, while contract, side, account and type
// come from its ticket. Tag 39 is fixed at "0" here; RejectImage puts the rejection's code in the
// same place.
std::string ReplyFormats::OrderImage(int64_t sequence, const SimOrder& order, const Contract& info) {
    return Reply("image")
        .Header("ORD_" + std::to_string(sequence))
        .Tag(6, order.orderNo)
        .Tag(0, order.ticket.contract)
        .Tag(11, order.ticket.side)
        .Tag(4, order.quantity)
        .Tag(3, OrderPrice(order, info))
        .Tag(5, std::string(1, order.status))
        .Tag(33, order.stamp)
        .Tag(34, order.filled)
        .Tag(39, "0")
        .Tag(501, order.ticket.account)
        .Tag(25, order.text)
        .Tag(440, order.ticket.condition)
        .Tag(400, "Z")
        .Tag(23, info.currency)
        .Tag(122, GroupOf(order))
        .Tag(42, AverageFill(order, info))
        .Tag(40, order.ticket.type)
        .Tag(41, order.ticket.tag41)
        .Tag(490, order.ticket.tag490)
        .Str();
}

// Takes no Contract, so it can also answer for a contract that does not exist; quantity and price
// are echoed from the ticket unformatted. The order number goes under tag 464, where OrderImage
// uses 6.
std::string ReplyFormats::RejectImage(int64_t sequence, const OrderTicket& ticket, const std::string& orderNo,
                                      char orderStatus, const std::string& filled, const Rejection& why,
                                      int64_t stamp) {
    return Reply("image")
        .Header("ERRORD_" + std::to_string(sequence))
        .Tag(0, ticket.contract)
        .Tag(11, ticket.side)
        .Tag(4, ticket.quantity)
        .Tag(3, ticket.price)
        .Tag(5, std::string(1, orderStatus))
        .Tag(33, stamp)
        .Tag(34, filled)
        .Tag(39, why.code)
        .Tag(501, ticket.account)
        .Tag(25, why.text)
        .Tag(464, orderNo)
        .Tag(191, ticket.tag191)
        .Tag(490, ticket.tag490)
        .Str();
}

std::string ReplyFormats::MarginRatio(const std::string& key, double ratio) {
    char buffer[32];
    // %g keeps up to six significant digits and drops trailing zeros, so 0.08 is sent as "0.08";
    // its longest output fits the buffer easily.
    std::snprintf(buffer, sizeof buffer, "%g", ratio);
    return Reply("customquery").Header("1/1").Tag(457, "GetMarginRatio").Tag(0, key).Tag(609, buffer).Str();
}

// Shares its message name and header with MarginRatio, so the query name under tag 457 is what
// tells the two answers apart.
std::string ReplyFormats::AccountInfo(const std::string& account, int accountType) {
    return Reply("customquery")
        .Header("1/1")
        .Tag(457, "GetAccountInfo")
        .Tag(10, account)
        .Tag(11, static_cast<int64_t>(accountType))
        .Str();
}

// The account and contract are taken from the fill but the quantity and average from the holding,
// so both arguments must concern the same position.
std::string ReplyFormats::PositionUpdate(const FillRecord& fill, const Holding& holding, const Contract& info) {
    return Reply("update")
        .Header("POS_" + fill.account + "_" + fill.contract)
        .Tag(1, holding.quantity)
        .Tag(2, Portfolio::AverageText(holding, info))
        .Tag(3, SimText::FormatUnits(fill.price, info.decimals))
        .Tag(33, fill.fillNo)
        .Str();
}

// The price and the tick size are both in units and share the contract's decimals: with two
// decimals a tick of 25 is sent as "0.25".
std::string ReplyFormats::Quote(const Contract& info, int64_t sequence, int64_t stamp) {
    return Reply("update")
        .Header(info.code)
        .Tag(1, SimText::FormatUnits(info.price, info.decimals))
        .Tag(2, SimText::FormatUnits(info.tick, info.decimals))
        .Tag(3, sequence)
        .Tag(33, stamp)
        .Str();
}

}  // namespace kxsim
