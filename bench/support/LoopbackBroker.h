#pragma once

#include <atomic>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

// A bare loopback broker for the engine's benchmarks: an SSM and an ITS port
// on 127.0.0.1, plain text. SSM answers every line with a session reply. ITS
// answers every line with its reply text, or, once pushed, streams bytes.
class CLoopbackBroker {
public:
    explicit CLoopbackBroker(std::string itsReply);
    ~CLoopbackBroker();
    CLoopbackBroker(const CLoopbackBroker&) = delete;
    CLoopbackBroker& operator=(const CLoopbackBroker&) = delete;

    int SsmPort() const { return m_ssmPort; }
    int ItsPort() const { return m_itsPort; }
    bool Listening() const { return m_ssmListener >= 0 && m_itsListener >= 0; }

    // Writes chunks, each whole, to the ITS connection (the first one accepted).
    // False when there is none or it failed.
    bool PushToIts(const std::vector<std::string>& chunks);

private:
    void Accept(int listener, bool its);
    void Serve(int socket, bool its);

    std::string m_itsReply;
    int m_ssmListener = -1, m_itsListener = -1;
    int m_ssmPort = 0, m_itsPort = 0;
    std::atomic<bool> m_stopping{false};
    std::mutex m_lock;
    std::vector<int> m_sockets;          // m_lock
    int m_itsSocket = -1;                // m_lock
    std::vector<std::thread> m_threads;  // m_lock
};
