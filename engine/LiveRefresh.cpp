/*
 * Queries positions and fills again after a fill, on a thread of its own. FillSeen sets wanted
 * flags and wakes Run, which takes the flags with the account and hands them to Refresh. Refresh
 * waits for the engine's turn, notes the store's state, sends the queries and waits until each one
 * sent is answered, refused by an error reply, or out of time. The flags under m_lock link the
 * threads, and Shutdown ends the loop through m_quit.
 */
#include "engine/LiveRefresh.h"

#include <algorithm>
#include <chrono>

#include "engine/EngineContext.h"
#include "engine/HostProtocol.h"
#include "engine/KestrixInternals.h"
#include "engine/PagedAnswer.h"
#include "engine/ReloadAnswers.h"
#include "engine/ReplyWait.h"
#include "engine/TurnQueue.h"
#include "kestrix/Kestrix.h"
#include "logging/EventLog.h"
#include "store/ReplyKind.h"
#include "store/ReplyState.h"

namespace {

using Clock = std::chrono::steady_clock;

// The request kinds (tag 9) an error reply to each query names; the server's
// case is not relied on, as the reload watch does not.
constexpr const char* kQueryKinds[CLiveRefresh::kQueries] = {kPositionsKind, kFillsKind};

// The turn is taken in slices, so a thread asked to quit stops waiting for it soon.
constexpr auto kTurnSlice = std::chrono::milliseconds(100);

}  // namespace

bool CLiveRefresh::Set(CKestrix* engine, CEngineContext* context, bool on) {
    std::lock_guard<std::mutex> control(m_control);
    if (on && !m_thread.joinable()) {
        // Written before the thread is created, which is what lets Run's thread read both without
        // a lock.
        m_engine = engine;
        m_context = context;
        try {
            m_thread = std::thread([this] { Run(); });
        } catch (...) {
            return false;
        }
    }
    std::lock_guard<std::mutex> guard(m_lock);
    m_enabled.store(on);
    // Cleared in the same lock hold as the switch, so no fill can leave a request behind once it
    // is off.
    if (!on) m_wanted[kPositions] = m_wanted[kFills] = false;
    return true;
}

void CLiveRefresh::FillSeen(const CString& account) {
    // Spares the worker the lock while the feature is off; the second check, under the lock,
    // catches a switch-off in between.
    if (!m_enabled.load()) return;
    std::lock_guard<std::mutex> guard(m_lock);
    if (!m_enabled.load()) return;
    m_account = account;
    m_wanted[kPositions] = m_wanted[kFills] = true;
    m_wake.notify_all();
}

void CLiveRefresh::ErrorReply(const CString& requestKind) {
    std::lock_guard<std::mutex> guard(m_lock);
    for (int query = 0; query < kQueries; ++query) {
        // An error reply that arrives with no such query in flight is ignored, so it cannot end a
        // later wait.
        if (m_inFlight[query] && requestKind.CompareNoCase(kQueryKinds[query]) == 0) m_errored[query] = true;
    }
}

void CLiveRefresh::Forget() {
    std::lock_guard<std::mutex> guard(m_lock);
    m_wanted[kPositions] = m_wanted[kFills] = false;
}

void CLiveRefresh::Shutdown() {
    std::lock_guard<std::mutex> control(m_control);
    {
        std::lock_guard<std::mutex> guard(m_lock);
        // Set under m_lock, so Run cannot miss the wake between testing its condition and going to
        // sleep. The lock is released before the join because Run needs it to finish.
        m_quit = true;
        m_enabled.store(false);
        m_wake.notify_all();
    }
    if (m_thread.joinable()) m_thread.join();
}

bool CLiveRefresh::Answered(Query query) {
    std::lock_guard<std::mutex> guard(m_lock);
    // Quitting counts as answered too, which ends the wait in Refresh. Real answers are judged
    // there, from the store.
    return m_errored[query] || m_quit;
}

void CLiveRefresh::Run() {
    for (;;) {
        bool send[kQueries] = {};
        CString account;
        {
            std::unique_lock<std::mutex> lock(m_lock);
            m_wake.wait(lock, [this] { return m_quit || m_wanted[kPositions] || m_wanted[kFills]; });
            if (m_quit) return;
            for (int query = 0; query < kQueries; ++query) {
                send[query] = m_wanted[query];
                // Cleared as it is taken, so fills during the coming refresh set it again: three
                // of them lead to one more pass, not three.
                m_wanted[query] = false;
            }
            account = m_account;
            // Set in the lock hold that clears the wanted flags, so Idle never sees a gap between
            // asked for and under way.
            m_busy = true;
        }
        // An exception leaving the thread's function would end the process; caught here, it costs
        // one refresh.
        try {
            Refresh(send, account);
        } catch (...) {
            KxLogEvent("LiveRefresh: a refresh ended by an unexpected failure");
        }
        std::lock_guard<std::mutex> guard(m_lock);
        m_inFlight[kPositions] = m_inFlight[kFills] = false;
        m_busy = false;
    }
}

bool CLiveRefresh::Idle() {
    std::lock_guard<std::mutex> guard(m_lock);
    return !m_busy && !m_wanted[kPositions] && !m_wanted[kFills];
}

void CLiveRefresh::Refresh(const bool (&send)[kQueries], const CString& account) {
    CKestrix& engine = *m_engine;
    CEngineContext& context = *m_context;
    const auto quitting = [this] {
        std::lock_guard<std::mutex> guard(m_lock);
        return m_quit;
    };
    // Offline nothing could be answered: the next fill, or the reload after a reconnect, asks again.
    if (!CKestrixInternals::SsmAndItsOnline(engine)) return;
    CTurnGuard turn(context.outcomeTurn);
    const Clock::time_point turnDeadline = KxDeadlineFrom(engine, Clock::now());
    // Each try ends at the slice or the deadline, whichever is first: with 250 ms left, the tries
    // last at most 100, 100 and 50 ms, with a look at m_quit after each.
    while (!turn.AcquireUntil(std::min(turnDeadline, Clock::now() + kTurnSlice))) {
        if (quitting()) return;
        if (Clock::now() >= turnDeadline) {
            KxLogEvent("LiveRefresh: another blocking call held the engine's turn; positions and fills not refreshed");
            return;
        }
    }
    CDataStore& store = CKestrixInternals::Data(engine);
    // Noted before the queries go out, as a paged answer must be.
    const CPagedAnswer positions(kReplyPosition, store, context.storeRows);
    const CPagedAnswer fills(kReplyFills, store, context.storeRows);
    uint64_t mark;
    {
        CLockGuard guard(store.storeLock);
        // Taken before sending, so a fast reply still counts as later than the mark and an older
        // fills reply does not.
        mark = KxReplyMark(store);
    }
    CAction_QueryPosition positionQuery;
    positionQuery.m_account = account;
    CAction_QueryTrade fillQuery;
    fillQuery.m_account = account;
    CAction* const actions[kQueries] = {&positionQuery, &fillQuery};
    bool awaited[kQueries] = {};
    for (int query = 0; query < kQueries; ++query) {
        if (!send[query]) continue;
        {
            std::lock_guard<std::mutex> guard(m_lock);
            // Set before the send, since an error reply may be applied before KxSendNow returns;
            // an error left from an earlier query is cleared with it.
            m_inFlight[query] = true;
            m_errored[query] = false;
        }
        // No store lock is held here: the send may wait for a connect in progress.
        if (KxSendNow(engine, &context, *actions[query], KxCurrCheck::kNone) != 1) continue;
        m_sent[query].fetch_add(1);
        // Marks just the queries that went out; one that failed to send is not waited for.
        awaited[query] = true;
    }
    if (!awaited[kPositions] && !awaited[kFills]) return;
    const auto answered = [&](CDataStore& data) {
        if (!CKestrixInternals::SsmAndItsOnline(engine)) return true;  // no answer comes on this session
        if (awaited[kPositions] && !Answered(kPositions) && !positions.Complete(data)) return false;
        if (awaited[kFills] && !Answered(kFills)) {
            bool applied;
            {
                CLockGuard guard(data.storeLock);
                // Fills need both a reply newer than the mark and complete rows.
                applied = KxLatestReplySince(data, mark, {kReplyFills}) != 0;
            }
            // A fills reply completes once it has all its rows.
            if (!applied || !fills.Complete(data)) return false;
        }
        return true;
    };
    // A lost session or a quit makes the condition true, so neither is logged as a timeout.
    if (KxWaitUntil(engine, &context, KxDeadlineFrom(engine, Clock::now()), answered) == KxWaitEnd::kTimedOut)
        KxLogEvent("LiveRefresh: the positions or fills query went unanswered within the time limit");
}
