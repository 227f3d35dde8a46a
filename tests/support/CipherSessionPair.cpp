/*
 * Joins a client and a server session in memory, with no socket or thread. OnSend appends a side's
 * bytes to its outbox, and Pump() carries them across in alternating turns until both outboxes are
 * empty or a session throws.
 */
#include "tests/support/CipherSessionPair.h"

#include <algorithm>

#include "cipher/SessionCipher.h"

CCipherSessionPair::CCipherSessionPair(std::shared_ptr<const CServerIdentity> identity)
    : m_identity(std::move(identity)) {
    // Each session keeps the address of its Side as context, so the sides must stay where they
    // are.
    client.session = CreateSession(OnMessage, OnSend, &client);
    server.session = CreateServerSession(m_identity, OnMessage, OnSend, &server);
}

CCipherSessionPair::~CCipherSessionPair() {
    DisposeSession(client.session);
    DisposeSession(server.session);
}

void CCipherSessionPair::RenewServer() {
    DisposeSession(server.session);
    // Drops the old server's undelivered bytes, messages and error, while the client's outbox
    // stays and goes to the new session.
    server = Side{};
    server.session = CreateServerSession(m_identity, OnMessage, OnSend, &server);
}

bool CCipherSessionPair::Pump(std::size_t slice) {
    while (!client.outbox.empty() || !server.outbox.empty()) {
        if (!Deliver(client, server, slice) || !Deliver(server, client, slice)) return false;
    }
    return client.error.empty() && server.error.empty();
}

bool CCipherSessionPair::Deliver(Side& from, Side& to, std::size_t slice) {
    std::string bytes;
    bytes.swap(from.outbox);  // what `to` sends while receiving lands in its own outbox
    // With a slice of 4, 10 bytes arrive as 4, 4 and 2. The slice must be above 0, or offset would
    // not advance.
    for (std::size_t offset = 0; offset < bytes.size(); offset += slice) {
        const std::size_t count = std::min(slice, bytes.size() - offset);
        try {
            PushIncomingMsg(to.session, bytes.data() + offset, static_cast<int>(count));
        } catch (const CipherError& error) {
            to.error = error.what();
            return false;
        }
    }
    return true;
}

void CCipherSessionPair::OnMessage(const char* text, int length, void* context) {
    static_cast<Side*>(context)->messages.emplace_back(text, static_cast<std::size_t>(length));
}

void CCipherSessionPair::OnSend(const char* bytes, int count, void* context) {
    auto* side = static_cast<Side*>(context);
    side->outbox.append(bytes, static_cast<std::size_t>(count));
    side->wire.append(bytes, static_cast<std::size_t>(count));
}
