/*
 * On a price change this builds one numbered quote and queues the same bytes for every open
 * connection.
 */
#include "sim/CurrService.h"

#include "sim/ReplyFormats.h"

namespace kxsim {

void CurrService::OnPrice(const std::string& contract, Outbox& out) {
    const Contract* info = market_.Find(contract);
    // An unknown contract sends nothing and uses up no sequence number.
    if (info == nullptr) return;
    std::string quote = ReplyFormats::Quote(*info, ++sequence_, clock_.Now());
    for (int conn : conns_) out.push_back({conn, quote});
}

}  // namespace kxsim
