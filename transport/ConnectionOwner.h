#pragma once

#include <cstddef>
#include <memory>

#include "kestrix/CString.h"

// What a connection needs from whoever owns it. The engine implements it (by
// its shared context, never by the engine object itself), so an owner a
// receive thread holds stays valid after the engine is gone; a stopped
// owner only answers that its connections should stop.
//
// Every call may come from a receive thread or from a host thread, for any of
// the owner's connections at once.
class IConnectionOwner {
public:
    // Queues one received item (complete messages, each with CR LF) from
    // connection connectionId (KxConnectionId) and wakes whoever reads it.
    virtual void QueueReceived(int connectionId, const CString& item) = 0;

    // True while the owner wants its connections' receive threads to end.
    virtual bool StopRequested() = 0;

    // Sets or clears that wish: Connect clears it, Close sets it.
    virtual void RequestStop(bool stop) = 0;

    // The owner's log: plainText for the plain log, cipherText for the
    // encrypted one (masked already; see TrafficLog.h).
    virtual void Log(const char* plainText, const char* cipherText) = 0;

    // Whether Log keeps lines now; when it does not, the receive thread does
    // not build them. By default: always.
    virtual bool Logging() { return true; }

    // As Log, with then(context) called once the line has its place in the
    // log (before anything then logs) and, where the owner can, before the
    // line is written, so that nothing then wakes waits for the write.
    // Returns after both. By default: Log, then then.
    virtual void LogThen(const char* plainText, const char* cipherText, void (*then)(void* context), void* context) {
        Log(plainText, cipherText);
        then(context);
    }

    // Connection connectionId is now in state (KxConnectionState) because of
    // cause (KxConnectionCause). Called once per change and in order
    // (connecting, online, offline; see ConnectionNotices.h), after the status
    // getter shows it; from Connect and Close with the connection's
    // m_threadLock held, from a send that failed (with the cipher session's
    // lock held in cipher mode) and from the receive thread, each with the
    // attempt's notice lock held, so the owner only queues it (never calls
    // back into the connection). By default ignored.
    virtual void ConnectionChanged(int connectionId, int state, int cause) {
        (void)connectionId;
        (void)state;
        (void)cause;
    }

    // Connection connectionId's peer is not taking what is sent: a send was
    // refused because unsent bytes reached the bound, or none went out for
    // kSendStallReportMs. Once per stall (a new one starts after the queue
    // drained to half the bound); unsent is the byte count then. From host
    // threads (with the connection's locks held, as above) and the receive
    // thread, so the owner only queues it. By default ignored.
    virtual void SendStalled(int connectionId, size_t unsent) {
        (void)connectionId;
        (void)unsent;
    }

    // A plain-mode message of connection connectionId grew past the framer's
    // limit without its CR LF: its first bytes (bytes of them) are queued as
    // they are, right after this call, and the rest comes as what follows.
    // From the receive thread. By default ignored.
    virtual void MessageTooLong(int connectionId, size_t bytes) {
        (void)connectionId;
        (void)bytes;
    }

protected:
    ~IConnectionOwner() = default;
};

using CConnectionOwnerPtr = std::shared_ptr<IConnectionOwner>;

// How a connection finds its owner from the key it was given
// (SocketInfo::engine); answers null when there is none.
using KxConnectionOwnerLookup = CConnectionOwnerPtr (*)(const void* key);

// Installed by the owners' side before any connection of theirs connects;
// the latest one counts. Answers the one it replaces.
KxConnectionOwnerLookup KxSetConnectionOwnerLookup(KxConnectionOwnerLookup lookup);

// The owner of key, or null (no lookup installed, or none for key). Called
// when a connection connects or closes, never per received item.
CConnectionOwnerPtr KxFindConnectionOwner(const void* key);
