// The messages the simulated servers send, composed from the broker's state. Each function returns
// one message ended by CR LF; paged replies are built by calling a page function once per item.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "sim/AccountBook.h"
#include "sim/Market.h"
#include "sim/OrderMatcher.h"
#include "sim/Portfolio.h"

namespace kxsim {

class ReplyFormats {
public:
    // "error|9|<KIND>|39|<code>|25|<text>|"
    static std::string Error(std::string_view kind, int code, std::string_view text);
    // "<name>|39|0|0|<sid>|13|<user>|191|<account>|201|<keyword>|..."; name "session" or "session_its".
    static std::string Session(std::string_view name, const std::string& sessionId, const SimUser& user);
    static std::string Notice(std::string_view name) { return std::string(name) + "|39|0|\r\n"; }
    static std::string Password(const std::string& newPassword);
    static std::string AccountSummary(const AccountFigures& figures);
    static std::string AccountImage(int index, const std::string& currency, const AccountFigures& figures);
    static std::string PositionPage(size_t index, size_t count, const std::string& contract, const Holding& holding,
                                    const Contract& info);
    static std::string TradePage(size_t index, size_t count, const FillRecord& fill, const Contract& info);
    static std::string HistoryPage(size_t index, size_t count, const SimOrder& order, const Contract& info);
    static std::string BodPage(size_t index, size_t count, const BodRecord& bod, const Contract* info);
    static std::string OrderImage(int64_t sequence, const SimOrder& order, const Contract& info);
    // The price an order image shows: the limit, or the text a market order came with.
    static std::string OrderPrice(const SimOrder& order, const Contract& info);
    static std::string RejectImage(int64_t sequence, const OrderTicket& ticket, const std::string& orderNo,
                                   char orderStatus, const std::string& filled, const Rejection& why, int64_t stamp);
    static std::string MarginRatio(const std::string& key, double ratio);
    static std::string AccountInfo(const std::string& account, int accountType);
    // "update|POS_<account>_<contract>|1|<net>|2|<average>|3|<fill price>|33|<fill no>|"
    static std::string PositionUpdate(const FillRecord& fill, const Holding& holding, const Contract& info);
    // "update|<contract>|1|<last>|2|<tick>|3|<seq>|33|<stamp>|" (the curr server's quote)
    static std::string Quote(const Contract& info, int64_t sequence, int64_t stamp);
};

}  // namespace kxsim
