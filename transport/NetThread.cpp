#include "transport/NetThread.h"

#include <cinttypes>
#include <cstdio>
#include <string_view>
#include <utility>

#include "platform/ConnectionState.h"
#include "platform/Socket.h"
#include "transport/CipherCallbacks.h"
#include "transport/TrafficLog.h"

namespace {

// The send failure line, as a blocking send has always logged it.
void LogSendFailure(CNetThreadHandle& h, int error) {
    LogNetEventFormatTo(h.owner.get(), "Send(): send,WSAGetLastError(%d), statu(%d) == _OFFLINE_", error,
                        h.net.GetStatu());
}

// The connection is gone: offline, socket closed, the owner told why, thread ends.
int Lost(CNetThreadHandle& h, KxConnectionCause cause) {
    h.net.SetStatu(kNetOffline);
    {
        CLockGuard sendGuard(h.net.m_sendLock);
        if (h.net.m_SI.socket == h.socket) CloseConnectionSocket(h.net);
    }
    h.notices.Offline(cause);
    return 1;
}

// The item is queued once its record has its place in the log, and the
// record written while the worker takes the item: the blocking call it wakes
// never waits for the log behind its own reply.
void Queue(CNetThreadHandle& h, const CString& item) {
    struct Target {
        CNetThreadHandle& h;
        const CString& item;
    } target{h, item};
    LogTrafficThenTo(
        h.owner.get(), h.sender, item.View(),
        [](void* context) {
            auto* t = static_cast<Target*>(context);
            if (t->h.owner) t->h.owner->QueueReceived(t->h.id, t->item);
        },
        &target);
}

// Plain mode: only complete messages are queued, all that one receive
// completed as one item; the incomplete tail waits for the next receive.
void DeliverPlain(CNetThreadHandle& h, std::string_view bytes) {
    CString item;
    CPlainFramer::Outcome outcome = h.framer.Push(bytes, item);
    if (outcome == CPlainFramer::kNothing) return;
    if (outcome == CPlainFramer::kOverflow) {
        LogNetEventFormatTo(h.owner.get(), "NetThread: no CR LF in %d bytes, queued as it is", item.GetLength() - 2);
        if (h.owner) h.owner->MessageTooLong(h.id, static_cast<size_t>(item.GetLength() - 2));
    }
    Queue(h, item);
}

void Deliver(CNetThreadHandle& h, int count) {
    if (h.mode == 0) {
        DeliverPlain(h, std::string_view(h.buffer.data(), static_cast<size_t>(count)));
        return;
    }
    // Cipher mode: the received bytes go to the session cipher library, which
    // hands each complete message back through OnCipherMessage. Whatever it
    // throws (a failed handshake or certificate check, a damaged or oversized
    // frame, an alert) ends the connection, and the thread through its stop exit.
    try {
        PushReceivedToCipher(h, count);
    } catch (...) {
        Lost(h, kCauseCipherFailure);
        LogNetEventSplitTo(h.owner.get(), "receive:  PushIncomingMsg  catch(...) statu = _OFFLINE_ \r\n",
                           "receive: PushIncomingMsg  catch(...) statu = _OFFLINE_");
        h.stop.store(1);
    }
}

// What the peer sent before closing is queued: a final incomplete message
// too, so nothing the server sent is lost.
void FlushTail(CNetThreadHandle& h) {
    CString item;
    if (h.framer.Flush(item)) Queue(h, item);
}

void DropTail(CNetThreadHandle& h) {
    CString item;
    if (h.framer.Flush(item))
        LogNetEventFormatTo(h.owner.get(), "NetThread: %d bytes of a message cut by a reset, dropped", item.GetLength());
}

}  // namespace

CNetThreadHandle::CNetThreadHandle(CNetConnection& connection, KxSocketHandle sock, CConnectionOwnerPtr connectionOwner)
    : net(connection),
      socket(sock),
      id(connection.m_SI.id),
      port(connection.m_SI.port),
      mode(connection.mode),
      owner(std::move(connectionOwner)),
      sender(connection.m_SI.engine),
      session(connection.m_SI.session),
      notices(connection, owner.get(), id),
      buffer(kReceiveSize + 1, '\0') {}

void CloseConnectionSocket(CNetConnection& net) {
    CLockGuard sendGuard(net.m_sendLock);
    if (net.m_SI.socket != kNoSocket) KxCloseSocket(net.m_SI.socket);
    net.m_SI.socket = kNoSocket;
}

int KxQueueSend(CNetThreadHandle& h, const char* data, size_t length) {
    int taken = CNetConnection::kSendQueueFull;
    int error = 0;
    {
        CLockGuard sendGuard(h.net.m_sendLock);  // the socket is not closed meanwhile; m_sendLock before m_statusLock
        if (h.net.m_SI.socket != h.socket) {
            h.net.SetStatu(kNetOffline);
            return CNetConnection::kSendNotSent;
        }
        try {
            // Straight to the socket when nothing waits; only the rest is copied.
            if (h.sendQueue.Send(h.socket, data, length, error)) {
                taken = CNetConnection::kSendTaken;
            } else {
                LogNetEventFormatTo(h.owner.get(),
                                    "Send(): %" PRIu64 " bytes wait for a peer that does not read; %" PRIu64
                                    " more refused",
                                    static_cast<uint64_t>(h.sendQueue.Unsent()), static_cast<uint64_t>(length));
            }
        } catch (...) {  // out of memory
            taken = CNetConnection::kSendNoMemory;
            LogNetEventSplitTo(h.owner.get(), "Send(): no memory to queue the bytes; refused",
                               "Send(): no memory to queue the bytes; refused");
        }
        if (taken == CNetConnection::kSendTaken) {
            if (error != 0) {
                h.net.SetStatu(kNetOffline);  // before the line, which shows it
                LogSendFailure(h, error);
            }
        }
    }
    // The owner is told with the send lock released.
    if (taken == CNetConnection::kSendQueueFull) KxReportSendStall(h);
    if (taken != CNetConnection::kSendTaken && h.mode != 0) KxSendFailed(h, kCauseReset);
    if (error != 0) KxSendFailed(h, kCauseReset);
    return taken;
}

void KxReportSendStall(CNetThreadHandle& h) {
    if (!h.sendQueue.TakeStallReport()) return;
    const size_t unsent = h.sendQueue.Unsent();
    LogNetEventFormatTo(h.owner.get(), "Send(): port=%d stalled: %" PRIu64 " bytes unsent", h.port,
                        static_cast<uint64_t>(unsent));
    if (h.owner) h.owner->SendStalled(h.id, unsent);
}

void KxSendFailed(CNetThreadHandle& h, KxConnectionCause cause) {
    h.net.SetStatu(kNetOffline);
    h.notices.Offline(cause);
}

namespace {

// The queued bytes the socket now has room for; a failure for good, or no
// progress for the stall limit, loses the connection. Returns
// kNetThreadRunning or the exit code.
int WriteQueued(CNetThreadHandle& h, bool writable) {
    int error = 0;
    if (writable) {
        CLockGuard sendGuard(h.net.m_sendLock);
        error = h.sendQueue.Flush(h.socket);
    }
    if (error == 0) {
        const long long stalledMs = h.sendQueue.StalledMs();
        if (stalledMs >= kSendStallLimitMs) error = kSocketTimedOut;
        else if (stalledMs >= kSendStallReportMs) KxReportSendStall(h);
    }
    if (error == 0) return kNetThreadRunning;
    const int code = Lost(h, kCauseReset);
    LogSendFailure(h, error);
    return code;
}

}  // namespace

int NetThreadStep(CNetThreadHandle& h, int waitMs) {
    if (h.stop.load() != 0 || !h.owner || h.owner->StopRequested()) {
        char plain[64];
        std::snprintf(plain, sizeof plain, "port=%d %s", h.port, "NetThread() exit");
        LogNetEventSplitTo(h.owner.get(), plain, "NetThread() exit");
        return 0;
    }

    const bool sending = h.sendQueue.Unsent() > 0;
    short revents = 0;
    const int ready = KxWaitSocket(h.socket, static_cast<short>(sending ? POLLIN | POLLOUT : POLLIN), waitMs, revents);
    const int waitError = ready < 0 ? KxSocketError() : 0;
    if (ready == 0 || (ready < 0 && KxInterrupted(waitError)))
        return sending ? WriteQueued(h, false) : kNetThreadRunning;
    if (ready < 0 || (revents & POLLNVAL) != 0) {
        int error = ready < 0 ? waitError : kSocketInvalid;
        int code = Lost(h, kCauseReset);
        LogNetEventFormatTo(h.owner.get(),
                            "NetThread: WSAEnumNetworkEvents,WSAGetLastError(%d), si.statu(%d) == _OFFLINE_", error,
                            h.net.GetStatu());
        return code;
    }
    if (sending) {
        const int code = WriteQueued(h, (revents & POLLOUT) != 0);
        if (code != kNetThreadRunning) return code;
        if ((revents & (POLLIN | POLLHUP | POLLERR)) == 0) return kNetThreadRunning;  // only room to write
    }

    // Readable, hung up or in error: the receive tells which. Data that came
    // with the peer's close is read (and queued) before the close is seen.
    const long got = KxReceiveSome(h.socket, h.buffer.data(), kReceiveSize);
    const int receiveError = got < 0 ? KxSocketError() : 0;
    if (got > 0) {
        Deliver(h, static_cast<int>(got));
        return kNetThreadRunning;
    }
    if (got < 0 && KxWouldBlock(receiveError)) {
        LogNetEventFormatTo(h.owner.get(), "NetThread: errCode==WSAEWOULDBLOCK , si.statu(%d) == _OFFLINE_",
                            h.net.GetStatu());
        return kNetThreadRunning;
    }
    if (got < 0 && KxInterrupted(receiveError)) return kNetThreadRunning;

    int error = got == 0 ? KxPendingSocketError(h.socket) : receiveError;
    const bool closed = got == 0 && error == 0;
    // A clean close ends the last message where the peer stopped sending; a
    // reset cuts it, and a cut message is never applied.
    if (closed) {
        FlushTail(h);
    } else {
        DropTail(h);
    }
    int code = Lost(h, closed ? kCauseClosedByServer : kCauseReset);
    if (got == 0) {
        LogNetEventFormatTo(h.owner.get(), "NetThread: FD_CLOSE,WSAGetLastError(%d), si.statu(%d) == _OFFLINE_", error,
                            h.net.GetStatu());
    } else {
        LogNetEventFormatTo(h.owner.get(), "NetThread: recv,WSAGetLastError(%d)(%d=recv()) , si.statu(%d) == _OFFLINE_",
                            error, static_cast<int>(got), h.net.GetStatu());
    }
    return code;
}

void NetThread(CNetThreadHandle* h) {
    h->notices.Online();
    while (NetThreadStep(*h) == kNetThreadRunning) {
    }
}
