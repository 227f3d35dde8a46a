#pragma once

#include <chrono>
#include <cstddef>
#include <deque>
#include <mutex>
#include <string>

#include "kestrix/SocketHandle.h"

// The bytes a connection has yet to write, oldest first. Sends append and
// write what the socket takes at once; the receive thread writes the rest as
// the socket becomes writable. Nothing here ever waits for the socket, so no
// caller's lock is held across a wait, and the order of the bytes on the
// wire is the order they were appended.
class CSendQueue {
public:
    // Unsent bytes a connection may hold; a send that would pass it is refused.
    static constexpr size_t kMaxUnsent = 8u << 20;

    // Appends length bytes. False, with nothing appended, when the unsent
    // bytes would pass kMaxUnsent.
    bool Push(const char* data, size_t length);

    // Push, then Flush, in one go: when nothing waits, the bytes go straight
    // to the socket and only what it does not take now is copied into the
    // queue. False, with nothing sent or appended, as Push refuses; else
    // error is Flush's result.
    bool Send(KxSocketHandle socket, const char* data, size_t length, int& error);

    // Writes on socket (non-blocking) as much as it takes now. Returns 0 when
    // what is left (if anything) waits for room, else the socket error of a
    // failure for good (errno on POSIX systems, a Winsock code on Windows).
    int Flush(KxSocketHandle socket);

    // True once per stall: the first time it is asked after the queue was
    // refused or made no progress, until bytes go out again with the queue
    // at most half full. The caller reports the stall when it answers true.
    bool TakeStallReport();

    size_t Unsent();
    // Milliseconds since bytes were last written while some were waiting; 0
    // when none wait.
    long long StalledMs();

private:
    using Clock = std::chrono::steady_clock;

    // Push and Flush with m_lock held.
    bool PushLocked(const char* data, size_t length);
    int FlushLocked(KxSocketHandle socket);
    // Bytes written now: progress noted as Flush notes it.
    void Wrote(size_t bytes);

    std::mutex m_lock;  // guards every field; held while writing so writes keep their order, never while waiting
    std::deque<std::string> m_chunks;
    size_t m_written = 0;  // bytes of the first chunk already written
    size_t m_unsent = 0;
    Clock::time_point m_lastProgress;  // when bytes were last written, or the queue last became non-empty
    bool m_stallReported = false;      // the current stall was reported; cleared by progress as above
};
