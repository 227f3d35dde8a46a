#pragma once

#include <mutex>

#include "platform/ConnectionState.h"

class CNetConnection;
class IConnectionOwner;

// One connection attempt's changes of state as its owner is told them, each
// once and in order: connecting -> online -> offline, or connecting ->
// offline. Nothing follows offline: a second loss is not told again, and a
// receive thread starting after its connection was lost does not bring it
// online. A new attempt has notices of its own.
//
// The receive thread, sends that fail on host threads, and Connect and Close
// may report at once; the lock makes each move, its status and its notice one
// step, so the owner sees them in the order they were made.
class CConnectionNotices {
public:
    // owner may be null: the status still moves, nobody is told.
    CConnectionNotices(CNetConnection& net, IConnectionOwner* owner, int id) : m_net(net), m_owner(owner), m_id(id) {}
    CConnectionNotices(const CConnectionNotices&) = delete;
    CConnectionNotices& operator=(const CConnectionNotices&) = delete;

    // connecting -> online: the status 2, then the owner told. False, with
    // nothing set or told, once the attempt is offline.
    bool Online();

    // -> offline because of cause: the status 3, then the owner told. A stop
    // on this side (kCauseStopped) keeps the status the thread left. False,
    // with nothing set or told, when the attempt is offline already.
    bool Offline(KxConnectionCause cause);

    bool IsOffline();

    // The moves an attempt makes: whether one in state from may go to to.
    static bool Allowed(int from, int to);

private:
    CNetConnection& m_net;
    IConnectionOwner* const m_owner;
    const int m_id;
    // Guards m_state. Held while the status is set and the owner told: taken
    // after the connection's m_threadLock and the cipher session's lock, never
    // with m_sendLock held, before m_statusLock and the owner's own locks.
    std::mutex m_lock;
    int m_state = kNetConnecting;
};
