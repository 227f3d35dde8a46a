#include "engine/OrderFlight.h"

#include <algorithm>

#include "store/ReplyKind.h"

namespace {

constexpr int kFirstOrderType = 18;
constexpr int kLastOrderType = 29;

}  // namespace

bool KxIsOrderRequest(int type) { return type >= kFirstOrderType && type <= kLastOrderType; }

void COrderFlight::Sending() {
    std::lock_guard<std::mutex> guard(m_lock);
    ++m_sends;
    ++m_sending;
}

void COrderFlight::Settled(uint64_t mark, bool went) {
    std::lock_guard<std::mutex> guard(m_lock);
    --m_sending;
    if (!went) {
        --m_sends;
        return;
    }
    // Sends settle in any order: the latest mark stays.
    m_lastSendMark = std::max(m_lastSendMark, mark);
    m_anySent = true;
}

COrderFlight::CTicket COrderFlight::Begin(CDataStore& store) {
    uint64_t lastOrderReply = 0;
    {
        CLockGuard storeGuard(store.storeLock);
        const CAppliedReplies& applied = store.applied;
        // What answers an order: its image, its rejection or an error reply.
        lastOrderReply = std::max({applied.lastOfKind[kReplyOrderImage], applied.lastOfKind[kReplyRejectedOrder],
                                   applied.lastOfKind[kReplyError]});
    }
    std::lock_guard<std::mutex> guard(m_lock);
    CTicket ticket;
    ticket.sendsBefore = m_sends;
    // An earlier order still in flight: a blocking call on it, one being
    // handed to its connection, or one sent without waiting that nothing has
    // answered since. With none being handed over, every line counted in
    // m_sends from here on went out after this ticket began.
    const bool earlierUnanswered = m_sending > 0 || (m_anySent && lastOrderReply <= m_lastSendMark);
    ticket.aloneAtSend = m_awaited == 0 && !earlierUnanswered;
    ++m_awaited;
    return ticket;
}

bool COrderFlight::End(const CTicket& ticket) {
    std::lock_guard<std::mutex> guard(m_lock);
    --m_awaited;
    return ticket.aloneAtSend && m_sends == ticket.sendsBefore + 1;
}

COrderSend::COrderSend(COrderFlight* flight, uint64_t mark) : m_flight(flight), m_mark(mark) {
    if (m_flight != nullptr) m_flight->Sending();
}

COrderSend::~COrderSend() {
    if (m_flight != nullptr) m_flight->Settled(m_mark, m_went);
}
