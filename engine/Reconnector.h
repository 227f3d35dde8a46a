#pragma once

#include <atomic>
#include <condition_variable>
#include <mutex>
#include <string>
#include <thread>

#include "kestrix/Actions.h"
#include "kestrix/CString.h"
#include "kestrix/Events.h"

class CKestrix;
class CEventHookSlot;

// The log line before each attempt, followed by " N" (1 = the first); a
// replay of the log knows a reconnect by it.
inline constexpr const char* kReconnectAttemptNote = "Reconnect: attempt";

// Where a login went: the servers as Login was given them.
struct CLoginTarget {
    CString ssmHost;
    int ssmPort = 0;
    CString itsHost;
    int itsPort = 0;
    CString currHost;
    int currPort = 0;
};

// An engine's own reconnecting: after SSM or ITS dropped it logs in again
// with the credentials of the last login that succeeded (kept in memory
// only, never logged, wiped when the policy is turned off or the engine
// stopped), waiting a jittered, exponentially growing time before each
// attempt, then reloads the book (KxReload). A reload that ended with no
// drop (busy, unanswered, refused) is tried again on the same session after
// the next wait while SSM and ITS stay online and no drop came since: no
// second login closes the connections the first just opened. It never sends
// an order, change or cancel. Runs one thread per engine while a policy is
// enabled; the thread calls the engine as a host thread would.
//
// One cycle per drop: drops told before an attempt's login (SSM and ITS
// going together, within the back-off) are all answered by that login, even
// when the worker takes their notes only after it; a drop told after it ends
// the reload at once and starts a new cycle.
//
// Locks: m_control, then m_lock. m_control is held by host threads only,
// while the thread is started or joined (SetPolicy, Shutdown), so two host
// threads never start or join it at once; the reconnecting thread never
// takes it. m_lock is a leaf (never held while the engine is called, an
// event is posted or the thread is joined).
class CReconnector {
public:
    // drops: the engine's count of drops the worker has taken (CEngineContext::drops),
    // which Trigger moves; told: of those told so far (CEngineContext::toldDrops).
    CReconnector(std::atomic<uint64_t>& drops, const std::atomic<uint64_t>& told) : m_drops(drops), m_told(told) {}
    ~CReconnector();
    CReconnector(const CReconnector&) = delete;
    CReconnector& operator=(const CReconnector&) = delete;

    // Takes the policy; starts the thread for engine when it is enabled,
    // stops it (and forgets the credentials) when it is not. events is where
    // progress is reported; wake makes the worker deliver it. 1 taken, 0 bad
    // values, or a policy that could never log in: enabled while the engine
    // is logged in with no credentials kept (why: *refusal). Nothing changes
    // then. From inside the event hook (the worker's thread) it never waits
    // for the reconnecting thread: turning the policy off there asks the
    // thread to end and leaves the join to the next host call.
    int SetPolicy(CKestrix* engine, CEventHookSlot* events, void (*wake)(CKestrix*), const KxReconnectPolicy& policy,
                  bool loggedIn, bool insideHook, const char** refusal);
    bool Enabled() const { return m_enabled.load(); }

    // A login that succeeded: kept for the next attempt, and for a policy
    // set while this session lasts.
    void Remember(const CAction_CreatSession& action, const CLoginTarget& target);
    // SSM or ITS dropped, told as drop number dropNo: counts it in the
    // engine's drops and, unless an attempt's login already answered it,
    // starts attempting (at once, if the thread waits).
    void Trigger(uint64_t dropNo);
    // Asks the thread to end (no attempt starts after this) without waiting,
    // and forgets the credentials.
    void RequestQuit();
    // Ends the thread and waits for it. From a host thread, never from the
    // reconnecting thread itself.
    void Shutdown();
    // The wait before attempt (1 = first), jitter left out.
    static int BackoffMs(const KxReconnectPolicy& policy, int attempt);

private:
    void Run();
    // One drop's attempts until a login and its reload succeed, the policy
    // ends or a kick-out is seen. False: asked to quit.
    bool Recover();
    bool WaitOrQuit(int ms);  // false: asked to quit
    bool Quitting();
    // Clears the trigger and answers the drops told so far, together: the
    // login that follows answers them.
    uint64_t TakeTrigger();
    void PostReconciled(int attempt, int live, int unconfirmed);
    void Post(int kind, int reason, int count, int attempt, int delayMs);
    // kKxEventStoreCapReached for dropped finished orders the reload could not store.
    void PostBookFull(int dropped);

    // Joins the thread when it is asked to quit. m_control held.
    void JoinLocked();

    std::atomic<uint64_t>& m_drops;  // moved under m_lock
    const std::atomic<uint64_t>& m_told;
    uint64_t m_answered = 0;  // m_lock: the drops the last TakeTrigger took
    std::mutex m_control;
    std::mutex m_lock;
    std::condition_variable m_wake;
    bool m_quit = false;                 // m_lock
    bool m_triggered = false;            // m_lock
    KxReconnectPolicy m_policy{};        // m_lock (account points into m_account)
    std::string m_account;               // m_lock
    bool m_haveLogin = false;            // m_lock
    CAction_CreatSession m_login;        // m_lock
    CLoginTarget m_target;               // m_lock
    std::atomic<bool> m_enabled{false};  // written under m_lock
    bool m_running = false;              // m_lock: the thread has not left Run
    // m_control: written only while no thread runs, before one starts (its
    // start orders the writes before the thread's reads).
    CKestrix* m_engine = nullptr;
    CEventHookSlot* m_events = nullptr;
    void (*m_wakeWorker)(CKestrix*) = nullptr;
    std::thread m_thread;  // m_control: started and joined on host threads only
};

// Why a policy is refused (a value out of its range), or null when it would
// be taken.
const char* KxReconnectPolicyError(const KxReconnectPolicy& policy);
