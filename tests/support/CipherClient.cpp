/*
 * Connects to a loopback port and runs a client cipher session over the socket. Outgoing lines go
 * through the session to OnSend, which writes to the socket; Fill() moves received bytes into the
 * session, and OnMessage queues the messages that come out. No thread runs here, so bytes are
 * received only while Read() or WaitEnded() is looping. The first error text or a closed
 * connection stops further traffic.
 */
#include "tests/support/CipherClient.h"

#include <chrono>

#include "cipher/SessionCipher.h"
#include "tests/support/LoopbackConnect.h"

CipherClient::CipherClient(int port) : fd_(ConnectLoopback(port)) {
    if (fd_ == kNoSocket) return;
    session_ = CreateSession(OnMessage, OnSend, this);
    try {
        // The session sends through OnSend, so fd_ must be set before this call.
        StartSession(session_);  // the client's hello goes out now
    } catch (const CipherError& failure) {
        error_ = failure.what();
    }
}

CipherClient::~CipherClient() {
    if (session_ != nullptr) DisposeSession(session_);
    if (fd_ != kNoSocket) KxCloseSocket(fd_);
}

void CipherClient::Send(const std::string& line) {
    if (session_ == nullptr || !error_.empty()) return;
    try {
        PushOutgoingMsg(session_, line.data(), static_cast<int>(line.size()));
    } catch (const CipherError& failure) {
        error_ = failure.what();
    }
}

bool CipherClient::Fill(int timeoutMs) {
    if (fd_ == kNoSocket || closed_ || !error_.empty()) return false;
    short revents = 0;
    // A timeout returns false without setting closed_, so the callers can tell it from an ended
    // connection.
    if (KxWaitSocket(fd_, POLLIN, timeoutMs, revents) <= 0) return false;
    char chunk[65536];
    long got = KxReceiveSome(fd_, chunk, sizeof chunk);
    if (got <= 0) {
        closed_ = true;
        return false;
    }
    wireReceived_.append(chunk, static_cast<size_t>(got));
    chunkSizes_.push_back(static_cast<size_t>(got));
    try {
        PushIncomingMsg(session_, chunk, static_cast<int>(got));
    } catch (const CipherError& failure) {
        error_ = failure.what();
        return false;
    }
    return true;
}

std::vector<std::string> CipherClient::Read(size_t count, int timeoutMs) {
    auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    std::vector<std::string> messages;
    while (true) {
        // Surplus messages stay queued for the next call: with 3 waiting and count 2, one is left.
        // Because the queue is drained before the time is checked, a timeout of 0 still returns
        // what had already arrived.
        while (messages.size() < count && !messages_.empty()) {
            messages.push_back(std::move(messages_.front()));
            messages_.pop_front();
        }
        auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
        if (messages.size() >= count || left.count() <= 0) return messages;
        // A false Fill() ends the read only for a lasting reason; after a mere timeout the loop
        // checks the deadline itself.
        if (!Fill(static_cast<int>(left.count())) && (closed_ || !error_.empty() || fd_ == kNoSocket)) return messages;
    }
}

bool CipherClient::WaitEnded(int timeoutMs) {
    auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    while (!closed_ && error_.empty() && fd_ != kNoSocket) {
        auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
        if (left.count() <= 0) break;
        // Messages that arrive during this wait are queued, and a later Read() returns them.
        Fill(static_cast<int>(left.count()));
    }
    return closed_ || !error_.empty();
}

void CipherClient::OnMessage(const char* text, int length, void* context) {
    static_cast<CipherClient*>(context)->messages_.emplace_back(text, static_cast<size_t>(length));
}

void CipherClient::OnSend(const char* bytes, int count, void* context) {
    auto* self = static_cast<CipherClient*>(context);
    self->wireSent_.append(bytes, static_cast<size_t>(count));
    if (self->fd_ != kNoSocket) (void)KxSendSome(self->fd_, bytes, static_cast<size_t>(count));
}
