// A bare loopback client that speaks through a client session of the cipher library, as a
// broker's client in cipher mode would: each line sent is one sealed message, each message the
// server seals is read back whole. It keeps every byte that crossed the wire, both ways, and the
// size of every chunk received. Every wait is bounded. The session checks the server against the
// process-wide trust settings in force when the client is made.
#pragma once

#include <deque>
#include <string>
#include <vector>

#include "kestrix/SocketHandle.h"

class CipherClient {
public:
    explicit CipherClient(int port);
    ~CipherClient();
    CipherClient(const CipherClient&) = delete;
    CipherClient& operator=(const CipherClient&) = delete;

    bool Connected() const { return fd_ != kNoSocket; }
    // Seals `line` as one message; it waits inside the session until the handshake completes.
    void Send(const std::string& line);
    // Reads until `count` messages arrived, the session failed, the server closed or the time is
    // up; returns each message as sent (with its CR LF).
    std::vector<std::string> Read(size_t count, int timeoutMs = 2000);
    // True when the session failed or the server closed the connection within the time.
    bool WaitEnded(int timeoutMs = 2000);

    const std::string& Error() const { return error_; }  // why the session failed, "" if it did not
    bool Closed() const { return closed_; }
    const std::string& WireSent() const { return wireSent_; }
    const std::string& WireReceived() const { return wireReceived_; }
    const std::vector<size_t>& ChunkSizes() const { return chunkSizes_; }

private:
    bool Fill(int timeoutMs);
    static void OnMessage(const char* text, int length, void* context);
    static void OnSend(const char* bytes, int count, void* context);

    KxSocketHandle fd_ = kNoSocket;
    void* session_ = nullptr;
    std::deque<std::string> messages_;
    std::string error_;
    bool closed_ = false;
    std::string wireSent_;
    std::string wireReceived_;
    std::vector<size_t> chunkSizes_;
};
