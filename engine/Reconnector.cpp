#include "engine/Reconnector.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <random>

#include "engine/ContextOps.h"
#include "engine/EngineContext.h"
#include "engine/EventHook.h"
#include "engine/KestrixInternals.h"
#include "engine/Reload.h"
#include "kestrix/Kestrix.h"
#include "logging/EventLog.h"

namespace {

constexpr int kLongestBackoffMs = 10 * 60 * 1000;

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
                            const KxReconnectPolicy& policy, bool loggedIn, bool insideHook, const char** refusal) {
    const auto refuse = [refusal](const char* why) {
        if (refusal != nullptr) *refusal = why;
        return 0;
    };
    if (const char* error = KxReconnectPolicyError(policy)) return refuse(error);
    // Inside the hook the worker must not wait: not for a host thread that
    // starts or joins the thread, nor for the thread itself (its login waits
    // for the worker).
    std::unique_lock<std::mutex> control(m_control, std::defer_lock);
    if (!insideHook) {
        control.lock();
    } else if (!control.try_lock() && policy.enabled != 0) {
        return refuse("another thread is starting or ending reconnecting; set the policy after the hook returns");
    }
    if (policy.enabled == 0) {
        RequestQuit();  // the credentials go with the policy
        if (!insideHook) JoinLocked();  // outside the hook control is held
        std::lock_guard<std::mutex> guard(m_lock);
        m_policy = KxReconnectPolicy{};
        m_account.clear();
        return 1;
    }
    // A thread asked to quit (by Stop's RequestQuit) may be ending: it is
    // joined first, so m_quit is cleared only while no thread runs.
    for (;;) {
        {
            std::lock_guard<std::mutex> guard(m_lock);
            if (loggedIn && !m_haveLogin)
                return refuse(
                    "this session's credentials were not kept (reconnecting was turned off or the engine stopped "
                    "since it logged in): log in again, then set the policy");
            if (!m_quit || !m_thread.joinable()) {
                m_policy = policy;
                m_account = policy.account != nullptr ? policy.account : "";
                m_policy.account = m_account.c_str();
                m_enabled.store(true);
                m_quit = false;
                break;
            }
            if (insideHook && m_running)
                return refuse("the reconnecting thread is still ending; set the policy after the hook returns");
        }
        JoinLocked();
    }
    if (!m_thread.joinable()) {
        m_engine = engine;
        m_events = events;
        m_wakeWorker = wake;
        try {
            {
                std::lock_guard<std::mutex> guard(m_lock);
                m_running = true;
            }
            m_thread = std::thread([this] { Run(); });
        } catch (...) {
            std::lock_guard<std::mutex> guard(m_lock);
            m_running = false;
            m_enabled.store(false);
            return refuse("no thread could be started for reconnecting");
        }
    }
    return 1;
}

void CReconnector::Remember(const CAction_CreatSession& action, const CLoginTarget& target) {
    std::lock_guard<std::mutex> guard(m_lock);
    m_login.m_userId = action.m_userId;
    m_login.m_password = action.m_password;
    m_login.m_tag115 = action.m_tag115;
    m_target = target;
    m_haveLogin = true;
}

void CReconnector::Trigger(uint64_t dropNo) {
    std::lock_guard<std::mutex> guard(m_lock);
    if (dropNo > m_drops.load()) m_drops.store(dropNo);
    if (dropNo <= m_answered) return;  // told before the login of the attempt under way
    m_triggered = true;
    m_wake.notify_all();
}

uint64_t CReconnector::TakeTrigger() {
    std::lock_guard<std::mutex> guard(m_lock);
    m_triggered = false;
    m_answered = std::max(m_drops.load(), m_told.load());
    return m_answered;
}

void CReconnector::RequestQuit() {
    std::lock_guard<std::mutex> guard(m_lock);
    m_quit = true;
    m_triggered = false;
    m_enabled.store(false);
    m_login = CAction_CreatSession();
    m_haveLogin = false;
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

bool CReconnector::Quitting() {
    std::lock_guard<std::mutex> guard(m_lock);
    return m_quit;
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

void CReconnector::PostReconciled(int attempt, int live, int unconfirmed) {
    char line[160];
    std::snprintf(line, sizeof line, "Reconnect: reconciled, %d live orders, %d unconfirmed", live, unconfirmed);
    KxLogEvent(line);
    KxEvent event{};
    event.kind = kKxEventReconciled;
    event.count = live;
    event.attempt = attempt;
    if (m_events != nullptr && m_events->Post(event, line + std::strlen("Reconnect: ")) && m_wakeWorker != nullptr)
        m_wakeWorker(m_engine);
}

void CReconnector::Run() {
    for (;;) {
        {
            std::unique_lock<std::mutex> lock(m_lock);
            m_wake.wait(lock, [this] { return m_quit || m_triggered; });
            if (m_quit) break;
            m_triggered = false;
        }
        if (!Recover()) break;
    }
    std::lock_guard<std::mutex> guard(m_lock);
    m_running = false;
}

bool CReconnector::Recover() {
    std::minstd_rand jitter(std::random_device{}());
    // Set after a login whose reload ended without a drop (busy, unanswered,
    // refused): the next attempt reloads again on that session while SSM and
    // ITS stay online and no drop was counted since, instead of logging in
    // again, which would close the connections that login just opened.
    bool reloadOnly = false;
    uint64_t dropsAtLogin = 0;
    for (int attempt = 1;; ++attempt) {
        KxReconnectPolicy policy;
        // The policy's account points into m_account, which turning the
        // policy off clears: the reload reads this copy instead.
        std::string account;
        CAction_CreatSession login;
        CLoginTarget target;
        bool haveLogin;
        {
            std::lock_guard<std::mutex> guard(m_lock);
            if (m_quit) return false;
            policy = m_policy;
            policy.account = nullptr;
            account = m_account;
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
            KxLogEvent("Reconnect: no login has succeeded since the policy was set; not reconnecting");
            Post(kKxEventReconnectStopped, kKxReasonNoCredentials, 0, attempt, 0);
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

        char line[128];
        std::snprintf(line, sizeof line, "%s %d", kReconnectAttemptNote, attempt);  // never the credentials
        KxLogEvent(line);
        reloadOnly = reloadOnly && m_drops.load() <= dropsAtLogin && CKestrixInternals::SsmAndItsOnline(*m_engine);
        if (reloadOnly) {
            KxLogEvent("Reconnect: reloading again on the session of the last login");
        } else {
            // Every drop counted up to here (SSM and ITS going together) is
            // answered by this login; one counted after it stops the reload.
            dropsAtLogin = TakeTrigger();
            const int loggedIn = m_engine->Login(login, target.ssmHost, target.ssmPort, target.itsHost,
                                                 target.itsPort, target.currHost, target.currPort);
            if (Quitting()) return false;
            if (loggedIn != 1 || login.m_retSessionId.IsEmpty()) continue;
        }
        CReloadCounts counts;
        const KxReloadEnd end = KxReload(*m_engine, account.c_str(), dropsAtLogin, counts);
        if (end != KxReloadEnd::kDone) {
            std::snprintf(line, sizeof line, "%s %d not reconciled: %s", kReconnectAttemptNote, attempt,
                          KxReloadEndWords(end));
            KxLogEvent(line);
            // A new drop is a cycle of its own, from the first wait: the
            // reload stops at once instead of waiting out the time limit.
            if (end == KxReloadEnd::kDropped) attempt = 0;
            reloadOnly = end != KxReloadEnd::kDropped;
            continue;
        }
        // The book lacks orders the history has: the host hears it before the reload's end.
        if (counts.dropped > 0) PostBookFull(counts.dropped);
        PostReconciled(attempt, counts.live, counts.unconfirmed);
        return true;
    }
}
