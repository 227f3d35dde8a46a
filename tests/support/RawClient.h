// A bare loopback TCP client for tests that speak the protocol by hand: send request lines, read
// reply messages (each ended by CR LF), notice when the server closes. Every wait is bounded.
#pragma once

#include <string>
#include <vector>

#include "kestrix/SocketHandle.h"

class RawClient {
public:
    explicit RawClient(int port);
    ~RawClient();
    RawClient(const RawClient&) = delete;
    RawClient& operator=(const RawClient&) = delete;

    bool Connected() const { return fd_ != kNoSocket; }
    void Send(const std::string& bytes);
    // Reads until `count` messages arrived or `timeoutMs` passed; returns the messages without CR LF.
    std::vector<std::string> Read(size_t count, int timeoutMs = 2000);
    // Raw chunks as each receive returned them, until `bytes` bytes arrived or the time is up.
    std::vector<std::string> ReadChunks(size_t bytes, int timeoutMs = 2000);
    // True when the server closed (or reset) the connection within the time.
    bool WaitClosed(int timeoutMs = 2000, bool* reset = nullptr);

private:
    bool Fill(int timeoutMs);
    KxSocketHandle fd_ = kNoSocket;
    std::string buffer_;
    bool closed_ = false;
    bool reset_ = false;
};
