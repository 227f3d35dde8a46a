#pragma once

#include <vector>

#include "kestrix/SocketHandle.h"

// A listening socket on 127.0.0.1 whose accept queue is full: the kernel
// drops every further connect's SYN, so a client's connect is neither
// accepted nor refused, as with a server behind a firewall that drops
// packets, while staying on this machine. Nothing is ever accepted.
class SilentListener {
public:
    SilentListener();
    ~SilentListener();
    SilentListener(const SilentListener&) = delete;
    SilentListener& operator=(const SilentListener&) = delete;

    int Port() const { return m_port; }
    // False when the queue could not be filled (the test cannot run).
    bool Silent() const { return m_silent; }

private:
    KxSocketHandle m_listener = kNoSocket;
    int m_port = 0;
    bool m_silent = false;
    std::vector<KxSocketHandle> m_fillers;  // connections that fill the accept queue
};
