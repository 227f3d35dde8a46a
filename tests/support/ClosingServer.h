#pragma once

#include <thread>

#include "kestrix/SocketHandle.h"

// A TCP server on 127.0.0.1 that closes every connection as soon as it has
// accepted it, on its own thread, so the client sees the close at once.
class ClosingServer {
public:
    ClosingServer();
    ~ClosingServer();
    ClosingServer(const ClosingServer&) = delete;
    ClosingServer& operator=(const ClosingServer&) = delete;

    int Port() const { return m_port; }

private:
    KxSocketHandle m_listener = kNoSocket;
    int m_port = 0;
    std::thread m_thread;
};
