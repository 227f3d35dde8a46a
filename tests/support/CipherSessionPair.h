#pragma once

#include <cstddef>
#include <memory>
#include <string>
#include <vector>

class CServerIdentity;

// A client and a server session of the cipher library wired back to back in
// memory: what one side sends waits in its outbox until Pump hands it to the
// other side, in slices of a chosen size.
class CCipherSessionPair {
public:
    struct Side {
        void* session = nullptr;
        std::string outbox;                 // bytes sent, not yet delivered
        std::string wire;                   // every byte this side ever sent
        std::vector<std::string> messages;  // messages received, in order
        std::string error;                  // what PushIncomingMsg threw, if it did
    };

    explicit CCipherSessionPair(std::shared_ptr<const CServerIdentity> identity);
    ~CCipherSessionPair();
    CCipherSessionPair(const CCipherSessionPair&) = delete;
    CCipherSessionPair& operator=(const CCipherSessionPair&) = delete;

    // Delivers outboxes both ways until both are empty or a side has failed.
    // Returns true when neither side failed.
    bool Pump(std::size_t slice = 65536);

    // Replaces the server session with a fresh one (a new connection as the
    // server sees it); the client session stays.
    void RenewServer();

    Side client;
    Side server;

private:
    static void OnMessage(const char* text, int length, void* context);
    static void OnSend(const char* bytes, int count, void* context);
    static bool Deliver(Side& from, Side& to, std::size_t slice);

    std::shared_ptr<const CServerIdentity> m_identity;
};
