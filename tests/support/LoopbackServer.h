#pragma once

#include <condition_variable>
#include <cstddef>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "tests/support/TestSockets.h"

// A TCP server on 127.0.0.1 for connection tests. It listens on a free port,
// accepts clients one after another (the latest is the current one), records
// every byte the current client sends, and sends scripted bytes on cue.
//
//   LoopbackServer server;
//   conn.Connect("127.0.0.1", server.Port());
//   server.WaitForClient();
//   server.SendPieces("a|1|\r\nb|2|\r\n", {3, 9}, 20);  // three pieces, 20 ms apart
//   server.WaitForReceived(n);                          // what the client sent
//   server.CloseClient();                               // orderly close
class LoopbackServer {
public:
    struct Options {
        size_t readChunk = 65536;  // bytes taken per read of the client's data
        int readDelayMs = 0;       // pause after each read: a slow reader
        int receiveBuffer = 0;     // socket receive buffer size; 0 = the system's

        // A server that has all but stopped reading: 4 KiB every 3 s.
        static Options Stalled() { return {4096, 3000, 4096}; }
    };

    LoopbackServer();
    explicit LoopbackServer(Options options);
    ~LoopbackServer();
    LoopbackServer(const LoopbackServer&) = delete;
    LoopbackServer& operator=(const LoopbackServer&) = delete;

    int Port() const { return m_port; }

    // Waits until the n-th client (counted from 1 since construction) has
    // been accepted.
    bool WaitForClient(int count = 1, int timeoutMs = 5000);
    int ClientCount();

    // Sends to the current client at once; true when every byte went out.
    bool Send(const std::string& bytes);
    // Sends bytes in pieces cut at the given offsets (ascending), pausing
    // delayMs between pieces.
    bool SendPieces(const std::string& bytes, const std::vector<size_t>& cuts, int delayMs);

    // Ends the current client: an orderly close (FIN) or a reset (RST).
    void CloseClient();
    void ResetClient();

    // Everything the current client has sent so far.
    std::string Received();
    // Waits until the current client has sent at least count bytes.
    bool WaitForReceived(size_t count, int timeoutMs = 5000);
    // Waits until the current client has closed its end.
    bool WaitForPeerClose(int timeoutMs = 5000);

private:
    enum Drop { kKeep, kClose, kReset };
    void Run();
    void Wake(char why);
    void DropClient(Drop how);
    void CloseClientSocket(bool reset);

    Options m_options;
    KxSocketHandle m_listener = kNoSocket;
    int m_port = 0;
    WakeChannel m_wake;  // ends Run, or asks it to drop the client

    std::mutex m_mutex;
    std::condition_variable m_changed;
    KxSocketHandle m_client = kNoSocket;
    int m_clients = 0;
    bool m_peerClosed = false;
    Drop m_drop = kKeep;  // asked of the server's thread
    std::string m_received;

    std::thread m_thread;
};

// A loopback port on which nothing listens: connecting to it is refused.
int UnusedLoopbackPort();
