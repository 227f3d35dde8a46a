#pragma once

#include <atomic>
#include <thread>
#include <vector>

#include "kestrix/NetConnection.h"
#include "platform/ConnectionState.h"
#include "transport/ConnectionNotices.h"
#include "transport/ConnectionOwner.h"
#include "transport/PlainFramer.h"
#include "transport/SendQueue.h"

// Bytes taken from the socket per readiness event.
constexpr int kReceiveSize = 65536;

// How long one round of the receive loop waits for the socket, at most.
constexpr int kReceiveWaitMs = 100;

// A connection whose queued bytes make no progress for this long is lost.
constexpr int kSendStallLimitMs = 30000;

// Queued bytes that make no progress for this long are reported to the
// owner as a stall (IConnectionOwner::SendStalled), well before the limit.
constexpr int kSendStallReportMs = 5000;

// NetThreadStep's answer while the thread goes on; otherwise it answers the
// thread's exit code (0 stopped on request, 1 connection lost).
constexpr int kNetThreadRunning = -1;

// One receive thread of a connection and everything it works on. What it
// needs of the connection, and the connection's owner, are handed in when the
// thread starts, so a later Setup or Connect on the host's thread never races
// with it and no round looks anything up.
struct CNetThreadHandle {
    CNetThreadHandle(CNetConnection& connection, KxSocketHandle sock, CConnectionOwnerPtr connectionOwner);

    CNetConnection& net;
    const KxSocketHandle socket;  // stays open while the thread runs; closed by it only when the connection is lost
    const int id;
    const int port;
    const int mode;
    // Where received items go, whether to stop, where the thread logs. Held
    // until the thread ends; null (no owner) makes the thread end at once.
    const CConnectionOwnerPtr owner;
    const void* const sender;  // the connection's engine key: whose sent secrets its logged traffic masks
    void* const session;       // the connection's cipher session; disposed only after this thread ends
    std::atomic<int> stop{0};  // this connection's own stop signal
    // What the owner is told of this attempt: online once, offline once, in
    // that order, whoever finds the change (this thread, a failed send, Close).
    CConnectionNotices notices;
    // Host threads queueing bytes on this handle with the connection's send
    // lock released; the handle is deleted only once none is left.
    std::atomic<int> users{0};
    CPlainFramer framer;       // plain mode: the incomplete tail between receives
    std::vector<char> buffer;  // kReceiveSize bytes and a terminating zero
    CSendQueue sendQueue;      // bytes yet to go out; written by senders and, as room comes, by this thread
    std::thread thread;
};

// Queues bytes to go out on h's socket and writes what the socket takes now;
// the receive thread writes the rest as room comes. Never waits for the
// socket. Takes h.net's send lock (after the session's lock when a cipher
// session sends). Returns one of CNetConnection's kSend values: not taken
// when there is no socket any more, the queue is full (logged, and reported
// as a stall) or memory ran out; the status is then 3 in cipher mode (a
// sealed record lost breaks the stream) and unchanged in plain mode, where
// the line alone is dropped. A write that fails for good sets the status 3.
// Whenever this sets the status 3 the owner is told the connection is lost
// (once: h.notices tells nothing again).
int KxQueueSend(CNetThreadHandle& h, const char* data, size_t length);

// The stall of h's queue, reported to its owner once per stall. Call without
// h.net's send lock.
void KxReportSendStall(CNetThreadHandle& h);

// A send on h failed for good: the status is 3 and the owner told once, with
// cause, unless the attempt is offline already (h.notices). The socket stays
// open: the receive thread closes it when it finds it gone.
void KxSendFailed(CNetThreadHandle& h, KxConnectionCause cause);

// One round of the receive loop: ends on a stop request, waits at most waitMs
// for the socket, takes one receive and queues what it completes. Returns
// kNetThreadRunning or the exit code.
int NetThreadStep(CNetThreadHandle& h, int waitMs = kReceiveWaitMs);

// The receive thread: online (unless a failed send lost the connection
// before it started), then rounds until one ends it.
void NetThread(CNetThreadHandle* h);

// Closes the connection's socket (if any) under its send lock and marks it
// gone, so the handle is never used again.
void CloseConnectionSocket(CNetConnection& net);
