#pragma once

#include <atomic>
#include <cstddef>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "tests/support/LoopbackServer.h"

class CServerIdentity;

// A TLS server on 127.0.0.1 for cipher-mode connection tests: a LoopbackServer
// whose current client is served by a server session of the cipher library.
// Each newly accepted client gets a fresh session. Raw() gives the bytes on
// the wire.
class CipherLoopbackServer {
public:
    explicit CipherLoopbackServer(std::shared_ptr<const CServerIdentity> identity);
    // With the raw server's reading shaped by options (a slow reader, say).
    CipherLoopbackServer(std::shared_ptr<const CServerIdentity> identity, LoopbackServer::Options options);
    ~CipherLoopbackServer();
    CipherLoopbackServer(const CipherLoopbackServer&) = delete;
    CipherLoopbackServer& operator=(const CipherLoopbackServer&) = delete;

    int Port() const { return m_raw.Port(); }
    LoopbackServer& Raw() { return m_raw; }

    // One message to the current client (it waits for the handshake).
    void SendMessage(const std::string& text);
    // Messages the current client sent, in order, once there are at least
    // count (or after timeoutMs).
    std::vector<std::string> MessagesWhenAtLeast(size_t count, int timeoutMs = 10000);
    // What the current client's session threw, if it did.
    std::string Error();

    // The bytes the server sends go out in pieces of this size, delayMs apart.
    void SetSendPieces(size_t pieceSize, int delayMs);
    // Damages the next bytes the server sends: one bit of the byte in the middle.
    void DamageNextSend();

private:
    static void OnMessage(const char* text, int length, void* context);
    static void OnSend(const char* bytes, int count, void* context);
    void Run();
    void SyncClient();  // m_lock held

    std::shared_ptr<const CServerIdentity> m_identity;
    LoopbackServer m_raw;

    std::mutex m_lock;  // guards everything below; held while the session runs (taken before m_raw's)
    void* m_session = nullptr;
    int m_client = 0;       // the client count the session serves
    size_t m_consumed = 0;  // bytes of the client's data already pushed
    std::vector<std::string> m_messages;
    std::string m_error;
    size_t m_pieceSize = 0;  // 0: all at once
    int m_pieceDelayMs = 0;
    bool m_damageNext = false;

    std::atomic<bool> m_stop{false};
    std::thread m_thread;
};
