#include "engine/ReplyWait.h"

#include <algorithm>
#include <atomic>

#include "engine/EngineContext.h"
#include "engine/EventHook.h"
#include "engine/Globals.h"
#include "engine/KestrixInternals.h"
#include "platform/SpinBudget.h"
#include "store/ReplyKind.h"
#include "store/ReplyState.h"

namespace {

using Clock = std::chrono::steady_clock;

// With the stop flag set, a wait gives up once this long passed with nothing applied.
constexpr std::chrono::milliseconds kQuietSlice{3500};

// Counts this wait in the context's replyWaits for as long as it lasts, on
// every way out, so the worker never goes on spinning for a wait that ended;
// and as a call in flight for the spin budget (once, when the call around it
// already counts).
class CReplyWaitMark {
public:
    explicit CReplyWaitMark(CEngineContext& context) : m_context(context) { m_context.replyWaits.fetch_add(1); }
    ~CReplyWaitMark() { m_context.replyWaits.fetch_sub(1); }
    CReplyWaitMark(const CReplyWaitMark&) = delete;
    CReplyWaitMark& operator=(const CReplyWaitMark&) = delete;

private:
    CCallInFlight m_inFlight;
    CEngineContext& m_context;
};

}  // namespace

Clock::time_point KxDeadlineFrom(CKestrix& engine, Clock::time_point start) {
    const uint32_t limitMs = static_cast<uint32_t>(std::atomic_ref<int>(CKestrixInternals::TimeOut(engine)).load());
    return start + std::chrono::milliseconds(limitMs);
}

Clock::time_point KxLegacyDeadlineFrom(CKestrix& engine, Clock::time_point start) {
    return std::max(KxDeadlineFrom(engine, start), start + kQuietSlice);
}

KxWaitEnd KxWaitUntil(CKestrix& engine, Clock::time_point deadline, const KxReplyTest& arrived) {
    return KxWaitUntil(engine, g_engineContexts.Find(&engine).get(), deadline, arrived);
}

KxWaitEnd KxWaitUntil(CKestrix& engine, CEngineContext* context, Clock::time_point deadline,
                      const KxReplyTest& arrived) {
    if (context == nullptr) return KxWaitEnd::kStopped;
    CDataStore& store = CKestrixInternals::Data(engine);
    CReplyNotice& notice = context->replyNotice;
    CReplyWaitMark mark(*context);
    // Noted before each look at the store: an item applied after the look moves it.
    uint64_t seen = notice.Count();
    Clock::time_point lastApplied = Clock::now();
    const uint64_t dropsBefore = context->drops.load();
    for (;;) {
        if (arrived(store)) return KxWaitEnd::kArrived;
        // SSM or ITS dropped while reconnecting is on: this answer will never come.
        if (context->drops.load() != dropsBefore) return KxWaitEnd::kTimedOut;
        const Clock::time_point now = Clock::now();
        if (now >= deadline) return KxWaitEnd::kTimedOut;
        const bool stopping = context->stopFlag.load() != 0;
        if (stopping && now - lastApplied >= kQuietSlice) return KxWaitEnd::kStopped;
        // The stop flag is set without a wake-up: it is looked at again after
        // a quiet slice at the latest.
        const Clock::time_point until = std::min(deadline, (stopping ? lastApplied : now) + kQuietSlice);
        switch (notice.WaitPast(seen, until)) {
            case CReplyNotice::kApplied:
                lastApplied = Clock::now();
                break;
            case CReplyNotice::kClosed:
                // A last item may have been applied before the close.
                return arrived(store) ? KxWaitEnd::kArrived : KxWaitEnd::kStopped;
            case CReplyNotice::kTimedOut:
                break;
        }
    }
}

int KxWaitForReply(CKestrix& engine, int code, uint64_t since) {
    return KxWaitForReply(engine, code, since, KxDeadlineFrom(engine, Clock::now()));
}

int KxWaitForReply(CKestrix& engine, int code, uint64_t since, Clock::time_point deadline) {
    return KxWaitForReply(engine, g_engineContexts.Find(&engine).get(), code, since, deadline);
}

bool KxAnsweredSince(CDataStore& store, int code, uint64_t since) {
    CLockGuard guard(store.storeLock);
    // Process-wide record only; no wait depends on it: a plain store, not a
    // fenced one on a line every engine's wake-up writes, made under the
    // lock the test holds anyway.
    g_lastDataId.store(store.dataId, std::memory_order_relaxed);
    return KxLatestReplySince(store, since, {code, kReplyError, kReplyRejectedOrder}) != 0;
}

int KxWaitForReply(CKestrix& engine, CEngineContext* context, int code, uint64_t since, Clock::time_point deadline) {
    const KxWaitEnd end = KxWaitUntil(engine, context, deadline,
                                      [code, since](CDataStore& store) { return KxAnsweredSince(store, code, since); });
    return end == KxWaitEnd::kArrived ? 0 : 1;
}

int CKestrix::WaitForData(int code) {
    if (KxRefusedInsideHook("WaitForData")) return 1;
    return KxWaitForReply(*this, code, KxReplyMark(m_data), KxLegacyDeadlineFrom(*this, Clock::now()));
}
