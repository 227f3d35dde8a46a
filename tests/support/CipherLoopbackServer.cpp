/*
 * Serves the current client of a raw loopback server through a server cipher session. A background
 * thread polls the raw bytes and pushes the new ones into the session, and OnMessage collects the
 * decoded messages. Outgoing text passes through the session to OnSend, which can damage it or cut
 * it up before the raw server sends it. The thread and the public calls share the session under
 * m_lock, and SyncClient() must run before either uses it.
 */
#include "tests/support/CipherLoopbackServer.h"

#include <chrono>

#include "cipher/SessionCipher.h"

CipherLoopbackServer::CipherLoopbackServer(std::shared_ptr<const CServerIdentity> identity)
    : CipherLoopbackServer(std::move(identity), LoopbackServer::Options{}) {}

CipherLoopbackServer::CipherLoopbackServer(std::shared_ptr<const CServerIdentity> identity,
                                           LoopbackServer::Options options)
    : m_identity(std::move(identity)), m_raw(options) {
    m_thread = std::thread(&CipherLoopbackServer::Run, this);
}

CipherLoopbackServer::~CipherLoopbackServer() {
    // The thread must have ended before the session is disposed, since Run() uses it.
    m_stop = true;
    m_thread.join();
    DisposeSession(m_session);
}

void CipherLoopbackServer::SendMessage(const std::string& text) {
    std::lock_guard<std::mutex> guard(m_lock);
    // Run() may not have noticed a new client yet; without this the message would go into the
    // previous client's session.
    SyncClient();
    if (m_session == nullptr) return;
    try {
        PushOutgoingMsg(m_session, text.data(), static_cast<int>(text.size()));
    } catch (const CipherError& error) {
        m_error = error.what();
    }
}

std::vector<std::string> CipherLoopbackServer::MessagesWhenAtLeast(size_t count, int timeoutMs) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    for (;;) {
        {
            std::lock_guard<std::mutex> guard(m_lock);
            SyncClient();
            if (m_messages.size() >= count || std::chrono::steady_clock::now() >= deadline) return m_messages;
        }
        // Sleeps with the lock released, so that Run() can take it and push more data.
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
}

std::string CipherLoopbackServer::Error() {
    std::lock_guard<std::mutex> guard(m_lock);
    return m_error;
}

void CipherLoopbackServer::SetSendPieces(size_t pieceSize, int delayMs) {
    std::lock_guard<std::mutex> guard(m_lock);
    m_pieceSize = pieceSize;
    m_pieceDelayMs = delayMs;
}

void CipherLoopbackServer::DamageNextSend() {
    std::lock_guard<std::mutex> guard(m_lock);
    m_damageNext = true;
}

// A newly accepted client gets a new session before anything is sent to it
// or read of it.
void CipherLoopbackServer::SyncClient() {
    const int clients = m_raw.ClientCount();
    // Both counts start at 0, so no session exists until the first client is accepted.
    if (clients == m_client) return;
    m_client = clients;
    DisposeSession(m_session);
    m_session = CreateServerSession(m_identity, OnMessage, OnSend, this);
    m_consumed = 0;
    m_messages.clear();
    m_error.clear();
}

// Feeds what the current client sent into its session, about once a
// millisecond.
void CipherLoopbackServer::Run() {
    while (!m_stop) {
        {
            std::lock_guard<std::mutex> guard(m_lock);
            SyncClient();
            std::string received = m_raw.Received();
            // A client may be accepted after SyncClient() above, so the count is compared again:
            // bytes that may belong to another client are left for the next round. After an error
            // nothing more is pushed until a new client clears it.
            if (m_raw.ClientCount() == m_client && m_error.empty() && received.size() > m_consumed) {
                try {
                    // Only the unread tail goes in: with 300 bytes received and 100 consumed, 200
                    // are pushed.
                    PushIncomingMsg(m_session, received.data() + m_consumed,
                                    static_cast<int>(received.size() - m_consumed));
                } catch (const CipherError& error) {
                    m_error = error.what();
                }
                m_consumed = received.size();
            }
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
}

void CipherLoopbackServer::OnMessage(const char* text, int length, void* context) {
    static_cast<CipherLoopbackServer*>(context)->m_messages.emplace_back(text, static_cast<size_t>(length));
}

void CipherLoopbackServer::OnSend(const char* bytes, int count, void* context) {
    auto* self = static_cast<CipherLoopbackServer*>(context);  // m_lock held by the caller
    std::string out(bytes, static_cast<size_t>(count));
    if (self->m_damageNext) {
        // XOR with a one-bit mask flips just that bit; of 101 bytes, the one at index 50 changes.
        out[out.size() / 2] ^= 0x08;
        self->m_damageNext = false;
    }
    if (self->m_pieceSize == 0) {
        self->m_raw.Send(out);
        return;
    }
    std::vector<size_t> cuts;
    // Cuts are offsets inside the data: 10 bytes in pieces of 4 give cuts at 4 and 8. Data no
    // longer than one piece gets none.
    for (size_t at = self->m_pieceSize; at < out.size(); at += self->m_pieceSize) cuts.push_back(at);
    self->m_raw.SendPieces(out, cuts, self->m_pieceDelayMs);
}
