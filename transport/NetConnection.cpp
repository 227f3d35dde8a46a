#include "kestrix/NetConnection.h"

#include <string_view>
#include <system_error>

#include "cipher/SessionCipher.h"
#include "platform/ConnectionState.h"
#include "platform/Socket.h"
#include "transport/CipherCallbacks.h"
#include "transport/ConnectionOwner.h"
#include "transport/NetThread.h"
#include "transport/SocketSend.h"
#include "transport/TrafficLog.h"

namespace {

// First IPv4 address of host, with port in network byte order.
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

int GiveUpWhenClosing(const void* net) { return static_cast<const CNetConnection*>(net)->m_closing.load(); }

}  // namespace

// The socket library is started by the first Connect (KxSocketsReady); when
// it cannot be, every Connect fails.
CNetConnection::CNetConnection() = default;

CNetConnection::~CNetConnection() { Close(); }

void CNetConnection::Setup(int id, int newMode) {
    m_SI.id = id;
    m_SI.pNet = this;
    mode = newMode;
}

int CNetConnection::Connect(CString host, int port) {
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

    sockaddr_in addr{};
    if (!KxSocketsReady() || !Resolve(host, port, addr)) {
        SetStatu(kNetOffline);
        return 1;
    }

    CloseConnectionSocket(*this);  // an unconnected socket of an earlier attempt
    KxSocketHandle sock = KxOpenTcpSocket();
    if (sock == kNoSocket) {
        SetStatu(kNetOffline);
        LogNetEvent("NetThread: WSASocket,m_SI.socket==INVALID_SOCKET, m_SI.statu==_OFFLINE_");
        return 1;
    }
    int rc = KxConnectSocket(sock, addr);
    {
        CLockGuard sendGuard(m_sendLock);
        m_SI.socket = sock;  // kept even when the connect failed, until the next Connect or Close
    }
    if (rc != 0) {
        SetStatu(kNetOffline);
        LogNetEvent("NetThread: connect == INVALID_SOCKET, m_SI.stau == _OFFLINE_");
        return 1;
    }

    // Non-blocking from here on: the receive thread never blocks past its
    // wait slice and sends wait for room themselves.
    KxSetNonBlocking(sock);

    // Every connection in cipher mode is a new TLS connection on the same
    // session: the client's hello goes out now, the reply reaches the
    // receive thread.
    if (mode != 0) {
        try {
            StartSession(m_SI.session);
        } catch (...) {
            CloseConnectionSocket(*this);
            SetStatu(kNetOffline);
            LogNetEvent("Connect(): StartSession() error.");
            return 1;
        }
    }

    auto* handle = new CNetThreadHandle(*this, sock, std::move(owner));
    try {
        handle->thread = std::thread(NetThread, handle);
    } catch (const std::system_error&) {
        delete handle;
        SetStatu(kNetOffline);
        return 1;
    }
    m_thread = handle;
    return 0;
}

int CNetConnection::Send(CString& text) {
    if (mode == 0) {
        // The masked copy takes its place in the log before the bytes go
        // out and is written while they travel; Send returns after both.
        struct Request {
            CNetConnection* net;
            CString& text;
        } request{this, text};
        LogNetEventThen(
            MaskSecrets(text.View()).c_str(),
            [](void* context) {
                auto* r = static_cast<Request*>(context);
                r->net->SendBytes(r->text.GetString(), static_cast<size_t>(r->text.GetLength()));
            },
            &request);
        return 0;
    }

    // Cipher mode: one push per line, each line with its "\n"; text after
    // the last "\n" is not sent.
    std::string_view all = text.View();
    size_t start = 0;
    size_t end = all.size() > 1 ? all.find('\n', 1) : std::string_view::npos;
    while (end != std::string_view::npos) {
        if (GetSocket() == kNoSocket) {
            SetStatu(kNetOffline);
            return 0;
        }
        if (GetStatu() != kNetOnline) {
            LogNetEvent("Send(): net offline");
            return 0;
        }
        PushLine(all.substr(start, end + 1 - start));
        start = end + 1;
        end = start < all.size() ? all.find('\n', start) : std::string_view::npos;
    }
    LogNetEvent(MaskSecrets(all).c_str());
    return 0;
}

// One line to the cipher session; the library hands the bytes to
// OnCipherSend. The session pointer is read and used under m_threadLock, so a
// Close on another thread cannot dispose of it meanwhile.
void CNetConnection::PushLine(std::string_view line) {
    CLockGuard threadGuard(m_threadLock);  // m_threadLock before the session's lock
    try {
        PushOutgoingMsg(m_SI.session, line.data(), static_cast<int>(line.size()));
    } catch (...) {
        SetStatu(kNetOffline);
        LogNetEvent("Send(): PushOutgoingMsg() error.");
    }
}

// Every byte goes out, or the connection is offline and the failure logged.
void CNetConnection::SendBytes(const char* data, size_t length) {
    CLockGuard sendGuard(m_sendLock);  // m_sendLock before m_statusLock
    if (m_SI.socket == kNoSocket) {
        SetStatu(kNetOffline);
        return;
    }
    int error = KxSendAll(m_SI.socket, data, length, GiveUpWhenClosing, this);
    if (error != 0) {
        SetStatu(kNetOffline);
        LogNetEventFormat("Send(): send,WSAGetLastError(%d), statu(%d) == _OFFLINE_", error, GetStatu());
    }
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

void CNetConnection::EndReceiveThread() {
    if (m_thread == nullptr) return;
    m_thread->stop.store(1);
    if (m_thread->thread.joinable()) m_thread->thread.join();
    delete m_thread;
    m_thread = nullptr;
}
