/*
 * Runs an accept loop on its own thread that closes each client at once; the destructor wakes the
 * blocked accept, joins the thread and only then closes the listener.
 */
#include "tests/support/ClosingServer.h"

#include <stdexcept>

#include "tests/support/TestSockets.h"

ClosingServer::ClosingServer() {
    m_listener = ListenLoopback(0, m_port);
    if (m_listener == kNoSocket) throw std::runtime_error("closing server: cannot listen");
    m_thread = std::thread([this] {
        for (KxSocketHandle client; (client = AcceptClient(m_listener)) != kNoSocket;) KxCloseSocket(client);
    });
}

ClosingServer::~ClosingServer() {
    WakeAccept(m_listener);  // ends the accept loop
    m_thread.join();
    CloseWokenListener(m_listener);
}
