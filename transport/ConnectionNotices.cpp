/*
 * Moves one connection attempt through its states by checking each request against a single table
 * under m_lock. An accepted move changes m_state first, then the connection's status, then tells
 * the owner.
 */
#include "transport/ConnectionNotices.h"

#include "kestrix/NetConnection.h"
#include "transport/ConnectionOwner.h"

namespace {

struct Move {
    int from;
    int to;
};

// Every move an attempt may make; any other is not made and not told.
constexpr Move kMoves[] = {
    {kNetConnecting, kNetOnline},
    {kNetConnecting, kNetOffline},
    {kNetOnline, kNetOffline},
};

}  // namespace

// No row starts at offline, which makes it final, and none repeats a state, so a second Online or
// Offline is refused.
bool CConnectionNotices::Allowed(int from, int to) {
    for (const Move& move : kMoves)
        if (move.from == from && move.to == to) return true;
    return false;
}

bool CConnectionNotices::Online() {
    std::lock_guard<std::mutex> guard(m_lock);
    if (!Allowed(m_state, kNetOnline)) return false;
    m_state = kNetOnline;
    m_net.SetStatu(kNetOnline);
    if (m_owner != nullptr) m_owner->ConnectionChanged(m_id, kNetOnline, kCauseNone);
    return true;
}

bool CConnectionNotices::Offline(KxConnectionCause cause) {
    std::lock_guard<std::mutex> guard(m_lock);
    if (!Allowed(m_state, kNetOffline)) return false;
    m_state = kNetOffline;
    // After a stop the getter can still answer online although the owner is told offline.
    if (cause != kCauseStopped) m_net.SetStatu(kNetOffline);
    if (m_owner != nullptr) m_owner->ConnectionChanged(m_id, kNetOffline, cause);
    return true;
}

bool CConnectionNotices::IsOffline() {
    std::lock_guard<std::mutex> guard(m_lock);
    return m_state == kNetOffline;
}
