// The encrypted side of one accepted connection in cipher mode: a server session of the cipher
// library. Bytes from the socket go in and come out as request lines (one message is one line);
// each reply message goes in and comes out as the bytes to write. Every byte the session wants
// on the wire, handshake included, is handed back in order; a failed handshake or a damaged
// frame is reported as false with the reason, and the connection is to be closed.
#pragma once

#include <memory>
#include <string>
#include <string_view>

class CServerIdentity;

namespace kxsim {

class CipherChannel {
public:
    // Throws CipherError when the session cannot be made.
    explicit CipherChannel(std::shared_ptr<const CServerIdentity> identity);
    ~CipherChannel();
    CipherChannel(const CipherChannel&) = delete;
    CipherChannel& operator=(const CipherChannel&) = delete;

    // Takes a slice of the received stream; appends each decrypted message to `messages` and the
    // bytes to transmit to `wire`.
    bool Receive(const char* bytes, size_t count, std::string& messages, std::string& wire, std::string& error);
    // Seals `replies` (one or more messages, each ended by CR LF), one message per reply, and
    // appends the bytes to transmit to `wire`. A reply not ended by CR LF is sealed as it is.
    bool Seal(std::string_view replies, std::string& wire, std::string& error);

private:
    static void OnMessage(const char* text, int length, void* context);
    static void OnSend(const char* bytes, int count, void* context);

    // Moves what the callbacks collected to the caller.
    void Collect(std::string* messages, std::string& wire);

    void* session_ = nullptr;
    // What the callbacks gave during the current call; the session calls back only from within
    // Receive and Seal, on the loop's thread.
    std::string inbox_;
    std::string outbox_;
};

}  // namespace kxsim
