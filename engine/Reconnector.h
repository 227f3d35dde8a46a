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
// with the last credentials that logged in (kept in memory only, never
// logged, wiped when the policy is turned off), waiting a jittered,
// exponentially growing time before each attempt, then reloads the book. It
// never sends an order, change or cancel. Runs one thread per engine while a
// policy is enabled; the thread calls the engine as a host thread would.
//
// Locks: m_control, then m_lock. m_control is held by host threads only,
// while the thread is started or joined (SetPolicy, Shutdown), so two host
// threads never start or join it at once; the reconnecting thread never
// takes it. m_lock is a leaf (never held while the engine is called, an
// event is posted or the thread is joined).
class CReconnector {
public:
    CReconnector() = default;
    ~CReconnector();
    CReconnector(const CReconnector&) = delete;
    CReconnector& operator=(const CReconnector&) = delete;

    // Takes the policy; starts the thread for engine when it is enabled,
    // stops it (and forgets the credentials) when it is not. events is where
    // progress is reported; wake makes the worker deliver it. 1 taken, 0 bad
    // values (nothing changed).
    int SetPolicy(CKestrix* engine, CEventHookSlot* events, void (*wake)(CKestrix*), const KxReconnectPolicy& policy);
    bool Enabled() const { return m_enabled.load(); }

    // A login that succeeded: kept for the next attempt while enabled.
    void Remember(const CAction_CreatSession& action, const CLoginTarget& target);
    // SSM or ITS dropped: start attempting (at once, if the thread waits).
    void Trigger();
    // Asks the thread to end (no attempt starts after this) without waiting.
    void RequestQuit();
    // Ends the thread and waits for it. From a host thread, never from the
    // reconnecting thread itself.
    void Shutdown();
    // The wait before attempt (1 = first), jitter left out.
    static int BackoffMs(const KxReconnectPolicy& policy, int attempt);

private:
    void Run();
    // One drop's attempts until a login succeeds, the policy ends or a
    // kick-out is seen. False: asked to quit.
    bool Recover();
    bool WaitOrQuit(int ms);  // false: asked to quit
    void Post(int kind, int reason, int count, int attempt, int delayMs);
    // kKxEventStoreCapReached for dropped finished orders the reload could not store.
    void PostBookFull(int dropped);

    // Joins the thread when it is asked to quit. m_control held.
    void JoinLocked();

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

// Reloads what the server knows after a login: working orders, positions,
// account, history, then fills (waited for, so the others have been applied),
// and settles orders of the book that finished meanwhile. Answers the number
// of working orders in the book, or -1 when the fills query got no answer
// or the outcome calls' turn (CEngineContext::outcomeTurn, held throughout)
// did not come within the engine's time limit. dropped, when given, gets
// how many finished orders of the history the book had no room for (its
// cap): the book is then not complete.
int KxReconcile(CKestrix& engine, const char* account, int* dropped = nullptr);
