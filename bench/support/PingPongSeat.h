#pragma once

#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <string>
#include <thread>

// The floor under one engine's blocking call: the same threads, bytes and
// hand-offs with no engine. The caller sends the request over loopback TCP;
// a server thread answers each line with the reply (as the loopback broker
// does); a receive thread reads the reply and hands it to a worker through a
// mutex and condition variable; the worker wakes the caller the same way.
// Four threads take turns per call, as the host thread, the broker, the
// engine's receive thread and its worker do.
class CPingPongSeat {
public:
    // request and reply each end in a line feed.
    CPingPongSeat(std::string request, std::string reply);
    ~CPingPongSeat();
    CPingPongSeat(const CPingPongSeat&) = delete;
    CPingPongSeat& operator=(const CPingPongSeat&) = delete;

    bool Ready() const { return m_client >= 0 && m_server >= 0; }

    // One round trip, from one caller thread at a time. False when the seat
    // is broken or the reply took more than five seconds.
    bool Call();

private:
    void Serve();
    void Receive();
    void Work();

    const std::string m_request, m_reply;
    int m_client = -1, m_server = -1;

    std::mutex m_queueLock;
    std::condition_variable m_queued;  // m_queueLock
    uint64_t m_received = 0;           // m_queueLock: replies read whole
    bool m_closed = false;             // m_queueLock: the receive thread ended

    std::mutex m_doneLock;
    std::condition_variable m_done;  // m_doneLock
    uint64_t m_dispatched = 0;       // m_doneLock: replies the worker passed on

    uint64_t m_sent = 0;  // the caller's thread only

    std::thread m_serverThread, m_receiveThread, m_workerThread;
};
