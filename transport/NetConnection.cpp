#include "kestrix/NetConnection.h"

#include <cinttypes>
#include <chrono>
#include <mutex>
#include <string_view>
#include <system_error>
#include <thread>

#include "cipher/SessionCipher.h"
#include "platform/ConnectionState.h"
#include "platform/Socket.h"
#include "transport/CipherCallbacks.h"
#include "transport/ConnectionOwner.h"
#include "transport/NetThread.h"
#include "transport/SentSecrets.h"
#include "transport/SocketConnect.h"
#include "transport/TrafficLog.h"

namespace {

// First IPv4 address of host, with port in network byte order. An empty name
// is no host (Windows' resolver would answer it with this machine).
bool Resolve(const CString& host, int port, sockaddr_in& addr) {
    addrinfo hints{};
    hints.ai_family = AF_INET;
    hints.ai_socktype = SOCK_STREAM;
    addrinfo* found = nullptr;
    if (host.IsEmpty() || ::getaddrinfo(host.GetString(), nullptr, &hints, &found) != 0 || found == nullptr)
        return false;
    addr = *reinterpret_cast<const sockaddr_in*>(found->ai_addr);
    addr.sin_port = htons(static_cast<uint16_t>(port));
    ::freeaddrinfo(found);
    return true;
}

// What a connect under way looks at: it ends when the connection is closed
// or its owner wants its connections to stop.
struct ConnectWatch {
    const CNetConnection& net;
    IConnectionOwner* owner;
};

int GiveUpConnecting(const void* context) {
    const auto* watch = static_cast<const ConnectWatch*>(context);
    if (watch->net.m_closing.load() != 0) return 1;
    return watch->owner != nullptr && watch->owner->StopRequested();
}

}  // namespace

// The socket library is started by the first Connect (KxSocketsReady, a
// no-op on POSIX systems); when it cannot be, every Connect fails.
CNetConnection::CNetConnection() = default;

CNetConnection::~CNetConnection() {
    Close();
    KxSentSecrets().Forget(m_SI.engine);
}

void CNetConnection::Setup(int id, int newMode) {
    m_SI.id = id;
    m_SI.pNet = this;
    mode = newMode;
}

int CNetConnection::Connect(CString host, int port) { return ConnectWithin(host, port, -1); }

int CNetConnection::ConnectWithin(CString host, int port, int limitMs) {
    CLockGuard threadGuard(m_threadLock);

    // Cipher session: created on the first Connect whatever the mode, and
    // kept until Close; later connects reuse it.
    if (m_SI.session == nullptr) {
        try {
            m_SI.session = CreateSession(OnCipherMessage, OnCipherSend, this);
        } catch (...) {
            SetStatu(kNetOffline);
            return 1;
        }
    }

    // A leftover receive thread of this connection ends on its own signal;
    // the engine-wide stop flag stays as it is for the other connections.
    EndReceiveThread();
    m_closing.store(0);

    m_SI.host = host;
    m_SI.port = port;
    // The owner is found once here and handed to the receive thread.
    CConnectionOwnerPtr owner = KxFindConnectionOwner(m_SI.engine);
    if (owner) owner->RequestStop(false);
    SetStatu(kNetConnecting);
    if (owner) owner->ConnectionChanged(m_SI.id, kNetConnecting, kCauseNone);
    // Every failure below leaves the connection offline and tells the owner,
    // once: with a receive thread's handle in place its notices tell it (a
    // send that failed may have told it already) and ending the handle tells
    // nothing more.
    auto failed = [&] {
        if (m_thread != nullptr) {
            m_thread->notices.Offline(kCauseConnectFailed);
            EndReceiveThread();
            return 1;
        }
        SetStatu(kNetOffline);
        if (owner) owner->ConnectionChanged(m_SI.id, kNetOffline, kCauseConnectFailed);
        return 1;
    };

    sockaddr_in addr{};
    if (!KxSocketsReady() || !Resolve(host, port, addr)) return failed();

    CloseConnectionSocket(*this);  // an unconnected socket of an earlier attempt
    KxSocketHandle sock = KxOpenTcpSocket();
    if (sock == kNoSocket) {
        LogNetEvent("NetThread: WSASocket,m_SI.socket==INVALID_SOCKET, m_SI.statu==_OFFLINE_");
        return failed();
    }
    {
        CLockGuard sendGuard(m_sendLock);
        m_SI.socket = sock;  // kept even when the connect failed, until the next Connect or Close
    }
    // Non-blocking from the connect on: the connect waits no longer than the
    // limit, the receive thread never blocks past its wait slice and sends
    // never wait at all.
    const ConnectWatch watch{*this, owner.get()};
    const int error = KxConnectWithin(sock, addr, limitMs, GiveUpConnecting, &watch);
    if (error != 0) {
        LogNetEvent("NetThread: connect == INVALID_SOCKET, m_SI.stau == _OFFLINE_");
        if (error == kSocketTimedOut)
            LogNetEventFormat("Connect(): no answer from %s:%d within %d ms", host.GetString(), port, limitMs);
        return failed();
    }

    // The handle, with the send queue, is in place before the cipher
    // session's hello is sent through it; its thread starts last.
    try {
        CNetThreadHandle* handle = new CNetThreadHandle(*this, sock, owner);  // a copy: failed() still tells the owner
        CLockGuard sendGuard(m_sendLock);
        m_thread = handle;
    } catch (...) {  // out of memory
        return failed();
    }

    // Every connection in cipher mode is a new TLS connection on the same
    // session: the client's hello goes out now, the reply reaches the
    // receive thread.
    if (mode != 0) {
        try {
            StartSession(m_SI.session, host.ToStdString());
        } catch (...) {
            CloseConnectionSocket(*this);
            LogNetEvent("Connect(): StartSession() error.");
            return failed();
        }
    }

    try {
        m_thread->thread = std::thread(NetThread, m_thread);
    } catch (const std::system_error&) {
        return failed();
    }
    return 0;
}

int CNetConnection::Send(CString& text) {
    SendChecked(text);
    return 0;
}

int CNetConnection::SendChecked(CString& text) {
    if (mode == 0) {
        // The secrets are remembered and the masked copy takes its place in
        // the log before the bytes are queued; the copy is written while they
        // travel; this returns after both.
        struct Request {
            CNetConnection* net;
            CString& text;
            int taken;
        } request{this, text, kSendNotSent};
        LogSentTextThen(
            m_SI.engine, text.View(),
            [](void* context) {
                auto* r = static_cast<Request*>(context);
                r->taken = r->net->QueueBytes(r->text.GetString(), static_cast<size_t>(r->text.GetLength()));
            },
            &request);
        return request.taken;
    }

    RememberSentSecrets(m_SI.engine, text.View());
    // Cipher mode: one push per line, each line with its "\n"; text after
    // the last "\n" is not sent.
    std::string_view all = text.View();
    size_t start = 0;
    size_t end = all.size() > 1 ? all.find('\n', 1) : std::string_view::npos;
    int taken = kSendNotSent;
    while (end != std::string_view::npos) {
        if (GetSocket() == kNoSocket) {
            SetStatu(kNetOffline);
            return kSendNotSent;
        }
        if (GetStatu() != kNetOnline) {
            LogNetEvent("Send(): net offline");
            return kSendNotSent;
        }
        taken = PushLine(all.substr(start, end + 1 - start));
        if (taken != kSendTaken) break;
        start = end + 1;
        end = start < all.size() ? all.find('\n', start) : std::string_view::npos;
    }
    LogSentText(m_SI.engine, all);
    return taken;
}

// One line to the cipher session; the library hands the bytes to
// OnCipherSend. The session pointer is read and used under m_threadLock, so a
// Close on another thread cannot dispose of it meanwhile. A line the send
// queue could not take whole once sealed is refused before sealing: a sealed
// record dropped would break the encrypted stream.
int CNetConnection::PushLine(std::string_view line) {
    // m_threadLock before the session's lock. A connect holds it across its
    // wait: a line that meets one is not sent rather than wait behind it.
    std::unique_lock<CRecursiveLock> threadGuard(m_threadLock, std::defer_lock);
    while (!threadGuard.try_lock()) {
        if (GetStatu() == kNetConnecting) {
            LogNetEvent("Send(): net offline");
            return kSendNotSent;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(1));  // a Close's join or another line's push
    }
    constexpr size_t kSealedExtra = 1024;  // frame header, record header and tag, with room to spare
    if (m_thread != nullptr && m_thread->sendQueue.Unsent() + line.size() + kSealedExtra > CSendQueue::kMaxUnsent) {
        LogNetEventFormat("Send(): %" PRIu64 " bytes wait for a peer that does not read; a line of %" PRIu64 " refused",
                          static_cast<uint64_t>(m_thread->sendQueue.Unsent()), static_cast<uint64_t>(line.size()));
        KxReportSendStall(*m_thread);
        return kSendQueueFull;
    }
    try {
        PushOutgoingMsg(m_SI.session, line.data(), static_cast<int>(line.size()));
    } catch (...) {
        SetStatu(kNetOffline);
        LogNetEvent("Send(): PushOutgoingMsg() error.");
        if (m_thread != nullptr) KxSendFailed(*m_thread, kCauseCipherFailure);
        return kSendNotSent;
    }
    return kSendTaken;
}

// Queued on the open connection, written as far as the socket takes it now;
// the receive thread writes the rest. Without a connection the status is 3.
void CNetConnection::SendBytes(const char* data, size_t length) { QueueBytes(data, length); }

namespace {

// A host thread's use of a receive thread's handle: found under the send
// lock, which a connect never holds while it waits, and kept from deletion by
// its use count while the bytes are queued with that lock released.
class CHandleUse {
public:
    explicit CHandleUse(CNetConnection& net) {
        CLockGuard sendGuard(net.m_sendLock);
        m_handle = net.m_thread;
        if (m_handle != nullptr) m_handle->users.fetch_add(1);
    }
    ~CHandleUse() {
        if (m_handle != nullptr) m_handle->users.fetch_sub(1);  // the last touch: the handle may go at once
    }
    CHandleUse(const CHandleUse&) = delete;
    CHandleUse& operator=(const CHandleUse&) = delete;
    CNetThreadHandle* Get() const { return m_handle; }

private:
    CNetThreadHandle* m_handle = nullptr;
};

}  // namespace

// Never waits for a connect under way: there is no handle meanwhile, and a
// connecting status stays for the connect to settle.
int CNetConnection::QueueBytes(const char* data, size_t length) {
    CHandleUse use(*this);
    if (use.Get() == nullptr) {
        CLockGuard statusGuard(m_statusLock);
        if (m_SI.statu != kNetConnecting) m_SI.statu = kNetOffline;
        return kSendNotSent;
    }
    return KxQueueSend(*use.Get(), data, length);
}

size_t CNetConnection::UnsentBytes() {
    CLockGuard sendGuard(m_sendLock);  // the handle is not deleted meanwhile
    return m_thread != nullptr ? m_thread->sendQueue.Unsent() : 0;
}

int CNetConnection::GetStatu() {
    CLockGuard guard(m_statusLock);
    return m_SI.statu;
}

void CNetConnection::SetStatu(int statu) {
    CLockGuard guard(m_statusLock);
    m_SI.statu = statu;
}

KxSocketHandle CNetConnection::GetSocket() {
    CLockGuard sendGuard(m_sendLock);
    return m_SI.socket;
}

// The receive thread is signalled and joined before the socket is closed, so
// it never works on a closed (or reused) handle; statu keeps what the thread
// left.
void CNetConnection::Close() {
    m_closing.store(1);
    if (CConnectionOwnerPtr owner = KxFindConnectionOwner(m_SI.engine)) owner->RequestStop(true);
    CLockGuard threadGuard(m_threadLock);
    EndReceiveThread();
    CloseConnectionSocket(*this);
    if (m_SI.session != nullptr) {
        // The receive thread has ended and m_threadLock keeps Send out.
        try {
            DisposeSession(m_SI.session);
        } catch (...) {
        }
        m_SI.session = nullptr;
    }
}

// An attempt not offline yet was ended on this side: its owner is told the
// connection stopped.
void CNetConnection::EndReceiveThread() {
    if (m_thread == nullptr) return;
    m_thread->stop.store(1);
    if (m_thread->thread.joinable()) m_thread->thread.join();
    m_thread->notices.Offline(kCauseStopped);
    CNetThreadHandle* ended = nullptr;
    {
        CLockGuard sendGuard(m_sendLock);
        ended = m_thread;
        m_thread = nullptr;
    }
    // A send that found the handle just before finishes queueing; it never
    // waits for the socket, so this is short.
    while (ended->users.load() != 0) std::this_thread::yield();
    delete ended;
}
