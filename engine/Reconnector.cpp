#include "engine/Reconnector.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <random>

#include "engine/EngineContext.h"
#include "engine/EventHook.h"
#include "engine/KestrixInternals.h"
#include "engine/ReplyWait.h"
#include "kestrix/Kestrix.h"
#include "logging/EventLog.h"
#include "store/HistorySettle.h"
#include "store/ReplyKind.h"
#include "store/ReplyState.h"

namespace {

constexpr int kLongestBackoffMs = 10 * 60 * 1000;

bool ValidPolicy(const KxReconnectPolicy& policy) { return KxReconnectPolicyError(policy) == nullptr; }

bool KickedOut(CKestrix& engine) {
    CDataStore& store = CKestrixInternals::Data(engine);
    CLockGuard guard(store.storeLock);
    return store.kickOut != 0;
}

}  // namespace

const char* KxReconnectPolicyError(const KxReconnectPolicy& policy) {
    if (policy.enabled == 0) return nullptr;
    if (policy.initialBackoffMs < 1) return "the first wait is 1 millisecond or more";
    if (policy.maxBackoffMs < policy.initialBackoffMs || policy.maxBackoffMs > kLongestBackoffMs)
        return "the longest wait lies from the first wait to 600000 milliseconds";
    if (policy.jitterPercent < 0 || policy.jitterPercent > 100) return "the jitter lies from 0 to 100 percent";
    if (policy.maxAttempts < 0) return "the attempts are 0 (no limit) or more";
    return nullptr;
}

CReconnector::~CReconnector() { Shutdown(); }

int CReconnector::BackoffMs(const KxReconnectPolicy& policy, int attempt) {
    long long wait = policy.initialBackoffMs;
    for (int n = 1; n < attempt && wait < policy.maxBackoffMs; ++n) wait *= 2;
    return static_cast<int>(std::min<long long>(wait, policy.maxBackoffMs));
}

int CReconnector::SetPolicy(CKestrix* engine, CEventHookSlot* events, void (*wake)(CKestrix*),
                            const KxReconnectPolicy& policy) {
    if (!ValidPolicy(policy)) return 0;
    std::lock_guard<std::mutex> control(m_control);
    if (policy.enabled == 0) {
        RequestQuit();
        JoinLocked();
        std::lock_guard<std::mutex> guard(m_lock);
        m_policy = KxReconnectPolicy{};
        m_account.clear();
        m_login = CAction_CreatSession();  // the credentials go with the policy
        m_haveLogin = false;
        return 1;
    }
    // A thread asked to quit (by Stop's RequestQuit) may be ending: it is
    // joined first, so m_quit is cleared only while no thread runs.
    for (;;) {
        {
            std::lock_guard<std::mutex> guard(m_lock);
            if (!m_quit || !m_thread.joinable()) {
                m_policy = policy;
                m_account = policy.account != nullptr ? policy.account : "";
                m_policy.account = m_account.c_str();
                m_enabled.store(true);
                m_quit = false;
                break;
            }
        }
        JoinLocked();
    }
    if (!m_thread.joinable()) {
        m_engine = engine;
        m_events = events;
        m_wakeWorker = wake;
        try {
            m_thread = std::thread([this] { Run(); });
        } catch (...) {
            std::lock_guard<std::mutex> guard(m_lock);
            m_enabled.store(false);
            return 0;
        }
    }
    return 1;
}

void CReconnector::Remember(const CAction_CreatSession& action, const CLoginTarget& target) {
    std::lock_guard<std::mutex> guard(m_lock);
    if (!m_enabled.load()) return;
    m_login.m_userId = action.m_userId;
    m_login.m_password = action.m_password;
    m_login.m_tag115 = action.m_tag115;
    m_target = target;
    m_haveLogin = true;
}

void CReconnector::Trigger() {
    std::lock_guard<std::mutex> guard(m_lock);
    m_triggered = true;
    m_wake.notify_all();
}

void CReconnector::RequestQuit() {
    std::lock_guard<std::mutex> guard(m_lock);
    m_quit = true;
    m_triggered = false;
    m_enabled.store(false);
    m_wake.notify_all();
}

void CReconnector::Shutdown() {
    std::lock_guard<std::mutex> control(m_control);
    RequestQuit();
    JoinLocked();
}

void CReconnector::JoinLocked() {
    if (m_thread.joinable()) m_thread.join();
}

bool CReconnector::WaitOrQuit(int ms) {
    std::unique_lock<std::mutex> lock(m_lock);
    m_wake.wait_for(lock, std::chrono::milliseconds(ms), [this] { return m_quit; });
    return !m_quit;
}

void CReconnector::Post(int kind, int reason, int count, int attempt, int delayMs) {
    KxEvent event{};
    event.kind = kind;
    event.reason = reason;
    event.count = count;
    event.attempt = attempt;
    event.delayMs = delayMs;
    if (m_events != nullptr && m_events->Post(event) && m_wakeWorker != nullptr) m_wakeWorker(m_engine);
}

void CReconnector::PostBookFull(int dropped) {
    char line[160];
    std::snprintf(line, sizeof line,
                  "Reconnect: the order book is at its cap; %d finished orders of the history were not stored",
                  dropped);
    KxLogEvent(line);
    KxEvent event{};
    event.kind = kKxEventStoreCapReached;
    event.count = dropped;
    if (m_events != nullptr && m_events->Post(event, line) && m_wakeWorker != nullptr) m_wakeWorker(m_engine);
}

void CReconnector::Run() {
    for (;;) {
        {
            std::unique_lock<std::mutex> lock(m_lock);
            m_wake.wait(lock, [this] { return m_quit || m_triggered; });
            if (m_quit) return;
            m_triggered = false;
        }
        if (!Recover()) return;
    }
}

bool CReconnector::Recover() {
    std::minstd_rand jitter(std::random_device{}());
    for (int attempt = 1;; ++attempt) {
        KxReconnectPolicy policy;
        CAction_CreatSession login;
        CLoginTarget target;
        bool haveLogin;
        {
            std::lock_guard<std::mutex> guard(m_lock);
            if (m_quit) return false;
            policy = m_policy;
            login.m_userId = m_login.m_userId;
            login.m_password = m_login.m_password;
            login.m_tag115 = m_login.m_tag115;
            target = m_target;
            haveLogin = m_haveLogin;
        }
        if (KickedOut(*m_engine)) {
            KxLogEvent("Reconnect: the session was taken over by another login; not reconnecting");
            Post(kKxEventReconnectStopped, kKxReasonKickedOut, 0, attempt, 0);
            return true;
        }
        if (!haveLogin) {
            Post(kKxEventReconnectStopped, kKxReasonConnectFailed, 0, attempt, 0);
            return true;
        }
        if (policy.maxAttempts > 0 && attempt > policy.maxAttempts) {
            Post(kKxEventReconnectStopped, kKxReasonAttemptsUsed, 0, attempt - 1, 0);
            return true;
        }
        int delay = BackoffMs(policy, attempt);
        const int spread = delay * policy.jitterPercent / 100;
        if (spread > 0) delay -= static_cast<int>(jitter() % static_cast<unsigned>(spread + 1));
        Post(kKxEventReconnecting, 0, 0, attempt, delay);
        if (!WaitOrQuit(delay)) return false;

        char line[64];
        std::snprintf(line, sizeof line, "%s %d", kReconnectAttemptNote, attempt);  // never the credentials
        KxLogEvent(line);
        const int loggedIn = m_engine->Login(login, target.ssmHost, target.ssmPort, target.itsHost, target.itsPort,
                                             target.currHost, target.currPort);
        if (loggedIn != 1 || login.m_retSessionId.IsEmpty()) continue;
        int dropped = 0;
        const int working = KxReconcile(*m_engine, policy.account, &dropped);
        if (working < 0) continue;  // the session went again while reloading
        // The book lacks orders the history has: the host hears it before the reload's end.
        if (dropped > 0) PostBookFull(dropped);
        Post(kKxEventReconciled, 0, working, attempt, 0);
        return true;
    }
}

int KxReconcile(CKestrix& engine, const char* account, int* dropped) {
    if (dropped != nullptr) *dropped = 0;
    CEngineContextPtr context = g_engineContexts.Find(&engine);
    if (!context) return -1;
    // The reload's replies name no request either: it takes the outcome
    // calls' turn, so none of them takes its rows for an answer, nor it theirs.
    CTurnGuard turn(context->outcomeTurn);
    if (!turn.AcquireUntil(KxDeadlineFrom(engine, std::chrono::steady_clock::now()))) {
        KxLogEvent("Reconnect: another blocking call held the engine's turn; reloading again");
        return -1;
    }
    const CString accountNo = account != nullptr ? account : "";
    CAction_QuerySubOrder orders;
    orders.m_account = accountNo;
    CAction_QueryPosition positions;
    positions.m_account = accountNo;
    CAction_QueryAccount summary;
    summary.m_account = accountNo;
    CAction_QueryHistory history;
    history.m_account = accountNo;
    CAction_QueryTrade fills;
    fills.m_account = accountNo;
    // The server answers in order: once the fills are in, so is the rest.
    CAction* sent[] = {&orders, &positions, &summary, &history};
    for (CAction* query : sent) engine.DoAction(*query);
    CDataStore& store = CKestrixInternals::Data(engine);
    // Fills or an error (none yet) both answer it.
    const uint64_t since = KxReplyMark(store);
    if (engine.DoAction(fills) != 1 || KxWaitForReply(engine, kReplyFills, since) != 0) return -1;
    KxSettleFromHistory(store, dropped);
    return KxCountWorkingOrders(store);
}
