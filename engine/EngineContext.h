#pragma once

#include <atomic>
#include <deque>
#include <memory>
#include <mutex>
#include <shared_mutex>
#include <unordered_map>
#include <vector>

#include "engine/EventHook.h"
#include "engine/LiveRefresh.h"
#include "engine/OrderFlight.h"
#include "engine/ParserNotes.h"
#include "engine/ProtocolHandler.h"
#include "engine/Reconnector.h"
#include "engine/ReloadWatch.h"
#include "engine/ReplyNotice.h"
#include "engine/TurnQueue.h"
#include "kestrix/CString.h"
#include "kestrix/RecursiveLock.h"
#include "platform/ConnectionState.h"
#include "platform/ConstantMutex.h"
#include "platform/Event.h"
#include "store/StoreRows.h"
#include "transport/ConnectionOwner.h"

struct CWorkerState;

// What an engine shares with its worker thread and its connections' receive
// threads. Held by shared_ptr: a thread that took a reference keeps it alive
// after the engine unregistered it. It is the owner each of the engine's
// connections hands its receive thread, so no receive thread ever reaches
// the engine object itself.
//
// Lock order: lifecycleLock, then contextLock, then queueLock. Only Start and
// Stop hold contextLock and queueLock together (while opening or closing the
// four events). outcomeTurn is taken before any of the store's locks and never
// while holding one of the three above; replyNotice's and outcomeTurn's own
// mutexes are innermost (nothing is taken while holding them). The event
// slot's lock and the reconnector's m_lock are leaves, as is the list of
// engines told of log failures (LogFailureEvents.h). The reconnector's
// m_control is taken after lifecycleLock (Stop) and before everything else;
// its reconnecting thread is joined under it, so it is never taken while
// holding a lock that thread takes (contextLock, queueLock, outcomeTurn, the
// store's).
class CEngineContext final : public IConnectionOwner {
public:
    CEngineContext() { storeRows.notes = &parserNotes; }  // before any worker starts: never written again
    CEngineContext(const CEngineContext&) = delete;
    CEngineContext& operator=(const CEngineContext&) = delete;

    // Held for the whole of Start and Stop (and so of the destructor's Stop):
    // host threads that start and stop one engine at once take turns, and the
    // worker handle is never stopped twice. The worker never takes it.
    CRecursiveLock lifecycleLock;

    CRecursiveLock contextLock;

    // The four events. Written only with contextLock and then queueLock held;
    // read (copied) under either lock. Null = closed.
    CEventPtr hStopEvent;      // manual reset: ends the worker
    CEventPtr hLineEvent;      // auto reset: an item arrived from SSM or ITS
    CEventPtr hCurrLineEvent;  // auto reset: an item arrived from the curr server
    CEventPtr hDispatchEvent;  // auto reset: the worker dispatched an item

    // Non-zero: the worker leaves items queued, receive threads end, reply
    // waits give up, connects give up. Only its latest value matters.
    // kStopHeld while Stop (or the destructor) ends reconnecting: a connect's
    // RequestStop(false) and SetStop(0) leave it set, so a reconnect's login
    // cannot clear it and ends promptly. Written only through SetStop,
    // HoldStop and ReleaseStop (and by Start, under lifecycleLock, to 0).
    static constexpr int kStopHeld = 2;
    std::atomic<int> stopFlag{0};

    // Sets (1) or clears (0) stopFlag, unless Stop holds it.
    void SetStop(int value);
    // stopFlag = kStopHeld: nothing clears it until ReleaseStop.
    void HoldStop();
    // stopFlag = 1 (stopped, no longer held).
    void ReleaseStop();

    // Reply waits of blocking calls in progress on host threads: while there
    // is one, an answer is due and the worker spins briefly before it sleeps.
    std::atomic<int> replyWaits{0};

    CProtocolHandler protocol;  // host threads only: compose requests, copy replies back

    // The rows of the engine's store (its m_data), each under the store's lock
    // named beside it in store/StoreRows.h; their notes are parserNotes.
    CStoreRows storeRows;

    // Wakes every reply wait when the worker applied an item. Opened by Start,
    // closed by Stop.
    CReplyNotice replyNotice;

    // Blocking calls that report an outcome, and the reconnect's reload
    // (KxReconcile), take turns on it, first come first served: replies name
    // no request, so only one such call may have its request in flight at a
    // time. Held from before the request goes out until
    // the outcome is read.
    CTurnQueue outcomeTurn;

    // The reason of the latest refusal before sending (KxRefusalReason), on any
    // host thread; written only by KxNoteRefusal (Refusal.h). Only its latest
    // value matters.
    std::atomic<int> lastRefusal{0};

    CRecursiveLock queueLock;
    std::deque<CString> inboundQueue;  // queueLock: received items, oldest first

    // The host's event hook and the events waiting for the worker (its own lock).
    CEventHookSlot events;

    // Which orders and errors a reload's queries brought, and the orders the
    // last reload could not confirm (its own leaf lock). Told by parserNotes.
    CReloadWatch reloadWatch;

    // What the worker's parsers tell beside the store (its own leaf lock):
    // the latest rejection's own values, rows dropped at the row cap; order
    // images and error replies go on to reloadWatch, a cap reached to events.
    CParserNotes parserNotes{events, reloadWatch, liveRefresh};

    // The engine's order requests in flight (its own leaf lock).
    COrderFlight orderFlight;

    // queueLock: connection changes waiting for the worker, oldest first.
    // Kept only while a hook or a reconnect policy wants them.
    struct CConnectionNote {
        int connectionId;
        int state;
        int cause;
        uint64_t dropNo;  // toldDrops as this drop was told; 0 for every other change
        // SSM or ITS ended on its own (not closed on this side, not a failed connect).
        bool IsDrop() const {
            const bool session = connectionId == kSsmConnection || connectionId == kItsConnection;
            const bool lost = cause == kCauseClosedByServer || cause == kCauseReset || cause == kCauseCipherFailure;
            return session && state == kNetOffline && lost;
        }
    };
    std::deque<CConnectionNote> connectionNotes;

    // SSM or ITS dropped while reconnecting is on: a blocking call waiting
    // across one gets no answer, a reload stops. Only grows; moved only by
    // the reconnector's Trigger (under its lock, so an attempt that notes it
    // also clears every trigger counted so far) as the worker takes the
    // drop's note, after what arrived before it (a kick-out) is applied.
    std::atomic<uint64_t> drops{0};
    // SSM or ITS drops as they are told (ConnectionChanged, under queueLock),
    // ahead of drops: a drop told before an attempt's login is that
    // attempt's, however long the worker takes to reach its note.
    std::atomic<uint64_t> toldDrops{0};

    // SSM or ITS connections ended by a cipher failure (a refused
    // certificate, a failed handshake, a message over the frame limit), with
    // or without a hook: a login waiting for them to come online or for its
    // answer ends at once (the reply notice wakes it). Only grows.
    std::atomic<uint64_t> cipherFailures{0};

    // SSM messages given up at the plain framer's limit (queued cut, without
    // their CR LF): a login waiting for its answer ends at once, as its
    // answer cannot be read. Only grows.
    std::atomic<uint64_t> ssmMessagesTooLong{0};

    // contextLock: workers that Stop gave up waiting for. They may still be
    // finishing an item; Start and the destructor cut them off the engine.
    std::vector<std::shared_ptr<CWorkerState>> abandonedWorkers;

    // A copy of the dispatch event (null when closed), for reply waits.
    CEventPtr DispatchEvent();

    // The connections' owner: appends to inboundQueue under queueLock and
    // signals the line event of the connection (curr's own for curr), reads
    // and writes stopFlag, logs to the process-wide logs.
    void QueueReceived(int connectionId, const CString& item) override;
    bool StopRequested() override;
    void RequestStop(bool stop) override;
    void Log(const char* plainText, const char* cipherText) override;
    bool Logging() override;
    void LogThen(const char* plainText, const char* cipherText, void (*then)(void* context), void* context) override;
    // Queues the change for the worker (when anyone wants it) and wakes it.
    void ConnectionChanged(int connectionId, int state, int cause) override;
    // An event for the hook (when one is registered) and the worker woken.
    void SendStalled(int connectionId, size_t unsent) override;
    // Counted (SSM), an event for the hook (when one is registered) and the worker woken.
    void MessageTooLong(int connectionId, size_t bytes) override;

    // Sets the line event so the worker delivers queued events.
    void WakeWorker();
    // An event of kind on connectionId with count (cut to an int) for the hook, and the worker woken.
    void PostCounted(int kind, int connectionId, size_t count);

    // Positions and fills queried again after a fill, when the host turned
    // it on (SetLiveRefresh; its own leaf lock). Told by parserNotes. Its
    // thread ends before the rest goes.
    CLiveRefresh liveRefresh;

    // Declared last: destroyed first, so its thread ends before the rest goes.
    CReconnector reconnector{drops, toldDrops};
};

using CEngineContextPtr = std::shared_ptr<CEngineContext>;

// The process-wide map from an engine's address to its context. Reached from
// host threads (register, unregister, and a look-up in most calls) and
// receive threads (look-ups). Look-ups share the lock, so engines called at
// once on many threads never queue behind each other's look-up.
class CEngineContextMap {
public:
    constexpr CEngineContextMap() = default;
    CEngineContextMap(const CEngineContextMap&) = delete;
    CEngineContextMap& operator=(const CEngineContextMap&) = delete;

    // The context of engine, created and entered when there is none yet.
    // created tells which happened. Also makes the map the connections' way
    // to their owner.
    CEngineContextPtr Register(const void* engine, bool& created);
    // The context of engine, or null.
    CEngineContextPtr Find(const void* engine);
    // Removes the entry; threads still holding the context keep it alive.
    void Unregister(const void* engine);

private:
    using Map = std::unordered_map<const void*, CEngineContextPtr>;
    KxConstantSharedMutex m_lock;  // shared: Find; exclusive: Register, Unregister
    std::unique_ptr<Map> m_map;  // m_lock; made on first use
};

// Constant-initialised, so engines built during a host's own start-up find it ready.
extern constinit CEngineContextMap g_engineContexts;
