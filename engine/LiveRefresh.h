#pragma once

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <thread>

#include "kestrix/CString.h"

class CEngineContext;
class CKestrix;

// Positions and fills kept current after a fill, when the host turned it on
// (CKestrix::SetLiveRefresh; off by default). The worker tells each order
// image whose filled quantity grew (FillSeen); a thread of the engine's own
// then sends the positions and the fills query of that order's account
// (tag 501) and waits for their answers, so the worker never sends (a send
// can wait for a connect in progress) and no store lock is held while one
// goes out. Coalesced: one query of each kind in flight at a time; fills
// seen while one is in flight ask for one more after its answer, however
// many they are. The answers are applied like any other, so the host's hook
// hears kKxEventPositions and kKxEventFills as they are.
//
// The queries take the outcome calls' turn (engine/TurnQueue) while they are
// in flight, as the reload does: replies name no request, so no outcome call
// or reload takes their rows for its own answer. A query that could not be
// sent (SSM or ITS offline) is not tried again until the next fill; one left
// unanswered is given up after the engine's time limit.
//
// Locks: m_control (host threads only, while the thread is started or
// joined), then m_lock, a leaf: taken by the worker inside the store's locks,
// never held while the engine is called.
class CLiveRefresh {
public:
    enum Query { kPositions = 0, kFills = 1, kQueries = 2 };

    CLiveRefresh() = default;
    ~CLiveRefresh() { Shutdown(); }
    CLiveRefresh(const CLiveRefresh&) = delete;
    CLiveRefresh& operator=(const CLiveRefresh&) = delete;

    // On: starts the thread for engine the first time; off: no fill asks for
    // queries any more (one in flight still ends). Never waits for the
    // thread, so it may be called from inside the hook. False: no thread
    // could be started (it stays off).
    bool Set(CKestrix* engine, CEngineContext* context, bool on);
    bool Enabled() const { return m_enabled.load(); }

    // The worker: an order image of account showed a new fill.
    void FillSeen(const CString& account);
    // The worker: an error reply of requestKind (tag 9) was applied; it
    // answers the query of that kind in flight.
    void ErrorReply(const CString& requestKind);
    // Stop: nothing asked for is sent after the engine starts again.
    void Forget();
    // Ends the thread and waits for it: host threads only, never the worker
    // (the thread's wait ends once the engine's reply notice is closed).
    void Shutdown();

    // Nothing asked for, nothing in flight.
    bool Idle();
    // Queries of each kind sent since the engine was made.
    uint64_t Sent(Query query) const { return m_sent[query].load(); }

private:
    void Run();
    // Sends the queries of send and waits for their answers, holding the turn.
    void Refresh(const bool (&send)[kQueries], const CString& account);
    bool Answered(Query query);  // an error reply to it, taken under m_lock

    std::mutex m_control;
    std::mutex m_lock;
    std::condition_variable m_wake;
    bool m_quit = false;                  // m_lock
    bool m_wanted[kQueries] = {};         // m_lock: a fill asks for the query
    bool m_errored[kQueries] = {};        // m_lock: an error reply to the query in flight
    bool m_inFlight[kQueries] = {};       // m_lock
    bool m_busy = false;                  // m_lock: a refresh took what was asked for and has not ended
    CString m_account;                    // m_lock: the account of the latest fill
    std::atomic<bool> m_enabled{false};   // written under m_lock
    std::atomic<uint64_t> m_sent[kQueries] = {};
    // m_control: written before the thread starts, read by it only.
    CKestrix* m_engine = nullptr;
    CEngineContext* m_context = nullptr;
    std::thread m_thread;  // m_control
};
