#include "transport/NetThread.h"

#include <cstdio>
#include <string_view>
#include <utility>

#include "platform/ConnectionState.h"
#include "platform/Socket.h"
#include "transport/CipherCallbacks.h"
#include "transport/TrafficLog.h"

namespace {

// The connection is gone: offline, socket closed, event logged, thread ends.
int Lost(CNetThreadHandle& h) {
    h.net.SetStatu(kNetOffline);
    {
        CLockGuard sendGuard(h.net.m_sendLock);
        if (h.net.m_SI.socket == h.socket) CloseConnectionSocket(h.net);
    }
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
        h.owner.get(), item.View(),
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
    if (outcome == CPlainFramer::kOverflow)
        LogNetEventFormatTo(h.owner.get(), "NetThread: no CR LF in %d bytes, queued as it is", item.GetLength() - 2);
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
        Lost(h);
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

}  // namespace

CNetThreadHandle::CNetThreadHandle(CNetConnection& connection, KxSocketHandle sock,
                                   CConnectionOwnerPtr connectionOwner)
    : net(connection),
      socket(sock),
      id(connection.m_SI.id),
      port(connection.m_SI.port),
      mode(connection.mode),
      owner(std::move(connectionOwner)),
      session(connection.m_SI.session),
      buffer(kReceiveSize + 1, '\0') {}

void CloseConnectionSocket(CNetConnection& net) {
    CLockGuard sendGuard(net.m_sendLock);
    if (net.m_SI.socket != kNoSocket) KxCloseSocket(net.m_SI.socket);
    net.m_SI.socket = kNoSocket;
}

int NetThreadStep(CNetThreadHandle& h, int waitMs) {
    if (h.stop.load() != 0 || !h.owner || h.owner->StopRequested()) {
        char plain[64];
        std::snprintf(plain, sizeof plain, "port=%d %s", h.port, "NetThread() exit");
        LogNetEventSplitTo(h.owner.get(), plain, "NetThread() exit");
        return 0;
    }

    short revents = 0;
    int ready = KxWaitSocket(h.socket, POLLIN, waitMs, revents);
    int waitError = ready < 0 ? KxSocketError() : 0;
    if (ready == 0 || (ready < 0 && KxInterrupted(waitError))) return kNetThreadRunning;
    if (ready < 0 || (revents & POLLNVAL) != 0) {
        int error = ready < 0 ? waitError : kSocketInvalid;
        int code = Lost(h);
        LogNetEventFormatTo(h.owner.get(),
                            "NetThread: WSAEnumNetworkEvents,WSAGetLastError(%d), si.statu(%d) == _OFFLINE_", error,
                            h.net.GetStatu());
        return code;
    }

    // Readable, hung up or in error: the receive tells which. Data that came
    // with the peer's close is read (and queued) before the close is seen.
    long got = KxReceiveSome(h.socket, h.buffer.data(), kReceiveSize);
    int receiveError = got < 0 ? KxSocketError() : 0;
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
    FlushTail(h);
    int code = Lost(h);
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
    h->net.SetStatu(kNetOnline);
    while (NetThreadStep(*h) == kNetThreadRunning) {
    }
}
