#include "engine/OrderFlight.h"

#include <algorithm>

#include "store/ReplyKind.h"

namespace {

constexpr int kFirstOrderType = 18;
constexpr int kLastOrderType = 29;

}  // namespace

bool KxIsOrderRequest(int type) { return type >= kFirstOrderType && type <= kLastOrderType; }

void COrderFlight::Sent(uint64_t mark) {
    std::lock_guard<std::mutex> guard(m_lock);
    ++m_sends;
    m_lastSendMark = mark;
    m_anySent = true;
}

COrderFlight::CTicket COrderFlight::Begin(CDataStore& store) {
    uint64_t lastOrderReply = 0;
    {
        CLockGuard storeGuard(store.storeLock);
        const CAppliedReplies& applied = store.applied;
        lastOrderReply = std::max(applied.lastOfKind[kReplyOrderImage], applied.lastOfKind[kReplyRejectedOrder]);
    }
    std::lock_guard<std::mutex> guard(m_lock);
    CTicket ticket;
    ticket.sendsBefore = m_sends;
    // An earlier order still in flight: a blocking call on it, or one sent
    // without waiting that nothing has answered since.
    const bool earlierUnanswered = m_anySent && lastOrderReply <= m_lastSendMark;
    ticket.aloneAtSend = m_awaited == 0 && !earlierUnanswered;
    ++m_awaited;
    return ticket;
}

bool COrderFlight::End(const CTicket& ticket) {
    std::lock_guard<std::mutex> guard(m_lock);
    --m_awaited;
    return ticket.aloneAtSend && m_sends == ticket.sendsBefore + 1;
}
