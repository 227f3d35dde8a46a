#include "tools/cli/EngineSession.h"

#include "tools/cli/SessionNotices.h"

#include <algorithm>
#include <array>
#include <chrono>
#include <iterator>
#include <thread>
#include <utility>

#include "tools/cli/BookTables.h"

namespace {

// How long a call waits after the engine's blocking call for a reply that
// spans several messages.
constexpr int kSettleMs = 1500;
// No order, fill, position or account change for this long: quiet
// (WaitQuiet); half the wait when that is shorter, so any wait can end quiet.
constexpr int kQuietMs = 100;
// Reconnecting: first attempt after half a second, at most every 30 s.
constexpr int kFirstRetryMs = 500;
constexpr int kLongestRetryMs = 30000;
constexpr int kRetryJitterPercent = 25;
// The error code a server gives when a query has nothing to report.
constexpr const char* kNothingToReport = "130";

bool IsError(const CString& code) { return !code.IsEmpty() && code != "0"; }

}  // namespace

EngineSession::EngineSession() = default;

EngineSession::~EngineSession() {
    m_engine.SetEventHook(nullptr, nullptr);  // the notices go before the engine does
    if (m_loggedIn) Logout();
    if (m_started) {
        m_engine.StopNet();
        m_engine.Stop();
    }
}

bool EngineSession::WaitUntil(const std::function<bool()>& done, int ms) {
    auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
    while (!done()) {
        if (std::chrono::steady_clock::now() >= deadline) return done();
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return true;
}

Outcome EngineSession::Login(LoginSettings settings) {
    if (!m_started) {
        if (m_engine.Start(settings.cipher ? 1 : 0) != 1) return Outcome::Failed("the engine did not start");
        m_started = true;
    }
    const std::string account = settings.account.empty() ? settings.user : settings.account;
    m_engine.SetEventHook(&EngineSession::OnEvent, this);
    const KxReconnectPolicy policy{1, kFirstRetryMs, kLongestRetryMs, kRetryJitterPercent, 0, account.c_str()};
    m_engine.SetReconnectPolicy(policy);
    CAction_CreatSession action;
    action.m_userId = settings.user.c_str();
    action.m_password = settings.password.c_str();
    settings.password.assign(settings.password.size(), '\0');
    const Endpoint& curr = settings.curr;
    int answered = m_engine.Login(action, settings.ssm.host.c_str(), settings.ssm.port, settings.its.host.c_str(),
                                  settings.its.port, curr.port != 0 ? curr.host.c_str() : "", curr.port);
    action.m_password = "";
    if (answered != 1) return Online() ? Outcome::Of(OutcomeKind::kNoAnswer, "", "", OutcomeSubject::kSession)
                                       : Offline(OutcomeSubject::kSession);
    if (IsError(action.m_errorCode) || action.m_retSessionId.IsEmpty())
        return Outcome::Of(OutcomeKind::kRejected, action.m_errorCode.ToStdString(), action.m_errorText.ToStdString(),
                           OutcomeSubject::kSession);
    m_user = settings.user;
    // The session reply names the account the user trades (tag 191).
    USER_QX_DATA::session session;
    m_engine.GetSession(session);
    m_account = !settings.account.empty()      ? settings.account
                : !session.tag191.IsEmpty() ? session.tag191.ToStdString()
                                            : settings.user;
    if (m_account != account) {  // the account reloaded after a reconnect
        const KxReconnectPolicy named{1, kFirstRetryMs, kLongestRetryMs, kRetryJitterPercent, 0, m_account.c_str()};
        m_engine.SetReconnectPolicy(named);
    }
    m_loggedIn = true;
    LoadWorkingOrders();
    return Outcome{};
}

void EngineSession::SetNotices(std::function<void(const std::string&)> sink) {
    std::function<void(const std::string&)> replaced;  // let go of after the lock
    std::unique_lock<std::mutex> lock(m_noticeLock);
    const std::thread::id self = std::this_thread::get_id();
    m_noticeEnded.wait(lock, [&] { return m_noticeCaller == std::thread::id() || m_noticeCaller == self; });
    replaced = std::exchange(m_notices, std::move(sink));
}

void EngineSession::OnEvent(const KxEvent* event, void* context) {
    auto* self = static_cast<EngineSession*>(context);
    if (StartsReconnect(*event)) self->m_reconnecting = true;
    if (EndsReconnect(*event)) self->m_reconnecting = false;
    // The hook may read the book: the reload's unconfirmed orders, counted.
    int unconfirmed = 0;
    if (event->kind == kKxEventReconciled) {
        USER_QX_DATA::order book;
        self->m_engine.GetUnconfirmedOrder(book);
        unconfirmed = static_cast<int>(book.rows.GetSize());
    }
    const std::string line = SessionNotice(*event, unconfirmed);
    if (line.empty()) return;
    // A copy taken under the lock is called after it is released: the sink
    // may write to a slow terminal, or call SetNotices itself.
    std::function<void(const std::string&)> sink;
    {
        std::lock_guard<std::mutex> guard(self->m_noticeLock);
        if (!self->m_notices) return;
        sink = self->m_notices;
        self->m_noticeCaller = std::this_thread::get_id();
    }
    struct CallEnd {
        EngineSession& session;
        ~CallEnd() {
            {
                std::lock_guard<std::mutex> guard(session.m_noticeLock);
                session.m_noticeCaller = std::thread::id();
            }
            session.m_noticeEnded.notify_all();
        }
    } end{*self};
    sink(line);
}

// Orders working from an earlier session come back as order images; the
// server answers in order, so the next item dispatched is their answer.
void EngineSession::LoadWorkingOrders() {
    CAction_QuerySubOrder working;
    working.m_account = m_account.c_str();
    const int before = m_engine.GetDataId();
    if (m_engine.DoAction(working) != 1) return;
    WaitUntil([&] { return m_engine.GetDataId() != before; }, kSettleMs);
}

Outcome EngineSession::Logout() {
    if (!m_loggedIn) return Outcome::Failed("not logged in");
    USER_QX_DATA::session session;
    m_engine.GetSession(session);
    CAction_TerminateSession action;
    action.m_sessionId = session.sessionId;
    action.m_userId = session.userId.IsEmpty() ? CString(m_user.c_str()) : session.userId;
    m_loggedIn = false;
    m_engine.SetReconnectPolicy(KxReconnectPolicy{});  // the server ends the session: no reconnecting
    if (m_engine.LogOut(action) != 1) return Outcome::Failed("the logout request could not be made");
    // The server confirms with a logout notice; the session is over either way.
    WaitUntil([&] { return m_engine.GetKickOut() != 0; }, kSettleMs);
    m_engine.StopNet();
    return Outcome{};
}

bool EngineSession::Online() { return m_engine.GetSSMStatu() == 2 && m_engine.GetITSStatu() == 2; }

Outcome EngineSession::Offline(OutcomeSubject subject) {
    if (!m_started) return Outcome::Of(OutcomeKind::kStopped, "", "", subject);
    return Outcome::Of(OutcomeKind::kOffline, "",
                       "ssm " + std::to_string(m_engine.GetSSMStatu()) + ", its " +
                           std::to_string(m_engine.GetITSStatu()) + " (1 connecting, 2 online, 3 offline)",
                       subject);
}

Outcome EngineSession::FromEngine(const KxOutcome& outcome, OutcomeSubject subject) {
    // Indexed by KxOutcomeKind.
    static constexpr OutcomeKind kKinds[] = {OutcomeKind::kAnswered, OutcomeKind::kRejected,
                                             OutcomeKind::kServerError, OutcomeKind::kNoAnswer,
                                             OutcomeKind::kRefused,  OutcomeKind::kOffline,
                                             OutcomeKind::kStopped,  OutcomeKind::kPartial};
    const bool known = outcome.kind >= 0 && outcome.kind < static_cast<int>(std::size(kKinds));
    const OutcomeKind kind = known ? kKinds[outcome.kind] : OutcomeKind::kNoAnswer;
    const std::string code = outcome.code;
    if (kind == OutcomeKind::kServerError && code == kNothingToReport) return Outcome::Nothing();
    if (kind == OutcomeKind::kOffline) return Offline(subject);
    // A server error names the request kind it answered; a refusal its reason.
    std::string text = outcome.text;
    if (kind == OutcomeKind::kServerError) text = m_engine.GetErrorType().ToStdString();
    if (kind == OutcomeKind::kRefused) text = "not sent: " + text;
    Outcome result = Outcome::Of(kind, code, text, subject);
    // An order that went out and got no answer may be working: the book shows what the engine knows.
    if (subject == OutcomeSubject::kOrder && (kind == OutcomeKind::kNoAnswer || kind == OutcomeKind::kStopped)) {
        USER_QX_DATA::order book;
        m_engine.GetOrder(book);
        result.shown = "order book:\n" + BookTables::Orders(book).Render();
    }
    return result;
}

Outcome EngineSession::Blocking(CAction& action, const std::function<int()>& counter) {
    const int before = counter();
    KxOutcome outcome;
    m_engine.DoBlockActionOutcome(action, outcome);
    if (outcome.kind != KX_OUTCOME_ANSWERED) return FromEngine(outcome, OutcomeSubject::kQuery);
    // A paged answer is in with its last page; an answer of another kind may
    // move its counter a moment after the reply that ended the call.
    WaitUntil([&] { return counter() != before; }, kSettleMs);
    return Outcome{};
}

Outcome EngineSession::QueryAccount() {
    CAction_QueryAccount action;
    action.m_account = m_account.c_str();
    return Blocking(action, [&] { return m_engine.GetAccountID(); });
}

Outcome EngineSession::QueryPositions() {
    CAction_QueryPosition action;
    action.m_account = m_account.c_str();
    return Blocking(action, [&] { return m_engine.GetPositionID(); });
}

Outcome EngineSession::QueryFills() {
    CAction_QueryTrade action;
    action.m_account = m_account.c_str();
    return Blocking(action, [&] { return m_engine.GetTradeID(); });
}

Outcome EngineSession::QueryHistory() {
    CAction_QueryHistory action;
    action.m_account = m_account.c_str();
    return Blocking(action, [&] { return m_engine.GetHistoryOrderID(); });
}

Outcome EngineSession::QueryBod() {
    CAction_BodData action;
    return Blocking(action, [&] { return m_engine.GetBODPositionID() + m_engine.IsRequested(); });
}

Outcome EngineSession::QueryRatio(const std::string& contract) {
    CAction_CustomQuery action;
    action.m_queryKind = 1;
    action.m_tag0 = contract.c_str();
    action.m_account = m_account.c_str();
    // Ratios have no change counter of their own: an item applied while the
    // contract's entry is there.
    return Blocking(action, [&] {
        CMapStringToString ratios;
        CString ratio;
        m_engine.GetRatio(ratios);
        return ratios.Lookup(contract.c_str(), ratio) ? m_engine.GetDataId() : -1;
    });
}

Outcome EngineSession::Calculate(CAction_CalcOrder& action) {
    action.m_account = m_account.c_str();
    return Blocking(action, [&] {
        USER_QX_DATA::commission answer;
        m_engine.GetCommission(answer);
        return answer.id;
    });
}

Outcome EngineSession::WaitQuiet(int ms) {
    const auto start = std::chrono::steady_clock::now();
    const auto left = [&] {
        const auto spent = std::chrono::steady_clock::now() - start;
        return ms - static_cast<int>(std::chrono::duration_cast<std::chrono::milliseconds>(spent).count());
    };
    if (!m_loggedIn) return Outcome::Failed("not logged in");
    if (!WaitUntil([&] { return Online() && !m_reconnecting; }, ms))
        return Outcome::Failed("still pending after " + std::to_string(ms) + " ms: " +
                               (m_reconnecting ? "reconnecting" : "not connected"));
    CAction_QueryAccount roundTrip;
    roundTrip.m_account = m_account.c_str();
    KxOutcome outcome;
    m_engine.DoBlockActionOutcome(roundTrip, outcome);
    if (outcome.kind != KX_OUTCOME_ANSWERED && outcome.kind != KX_OUTCOME_SERVER_ERROR)
        return FromEngine(outcome, OutcomeSubject::kQuery);
    // Price updates and other replies that change nothing of the account's
    // own come all the time while a market moves: they do not count.
    const auto changes = [this] {
        return std::array<int, 4>{m_engine.GetOrderID(), m_engine.GetTradeID(), m_engine.GetPositionID(),
                                  m_engine.GetAccountID()};
    };
    const auto spell = std::chrono::milliseconds(std::min(kQuietMs, ms / 2));
    std::array<int, 4> seen = changes();
    auto quietSince = std::chrono::steady_clock::now();
    while (std::chrono::steady_clock::now() - quietSince < spell) {
        if (left() <= 0) return Outcome::Failed("still pending after " + std::to_string(ms) + " ms: replies arriving");
        std::this_thread::sleep_for(std::min(spell, std::chrono::milliseconds(10)));
        const std::array<int, 4> now = changes();
        if (now != seen) {
            seen = now;
            quietSince = std::chrono::steady_clock::now();
        }
    }
    return Outcome{};
}

bool EngineSession::FindOrder(const std::string& orderNo, USER_QX_DATA::orderItem& found) {
    USER_QX_DATA::order book;
    if (m_engine.GetOrder(book))
        for (const USER_QX_DATA::orderItem& row : book.rows)
            if (row.orderNo == orderNo.c_str()) {
                found = row;
                return true;
            }
    return false;
}

std::string EngineSession::OrderStatus(const std::string& orderNo) {
    USER_QX_DATA::orderItem row;
    return FindOrder(orderNo, row) ? row.status.ToStdString() : "";
}

Outcome EngineSession::Submit(CAction& action, std::vector<std::string>* newOrders) {
    // The engine waits for an image of every leg, or a rejection.
    KxOutcome outcome;
    m_engine.DoBlockActionOutcome(action, outcome);
    if (newOrders)
        for (int i = 0; i < outcome.orderCount; ++i) newOrders->push_back(outcome.orderNo[i]);
    return outcome.kind == KX_OUTCOME_ANSWERED ? Outcome{} : FromEngine(outcome, OutcomeSubject::kOrder);
}

Outcome EngineSession::Amend(CAction& action, const std::string& orderNo) {
    if (OrderStatus(orderNo).empty()) return Outcome::Failed("no order " + orderNo + " in the book");
    KxOutcome outcome;
    m_engine.DoBlockActionOutcome(action, outcome);
    return outcome.kind == KX_OUTCOME_ANSWERED ? Outcome{} : FromEngine(outcome, OutcomeSubject::kOrder);
}
