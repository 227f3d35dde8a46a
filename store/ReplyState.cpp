/*
 * Stamps each tracked reply with the next number of one rising sequence, so a caller can tell
 * replies applied after its mark from earlier ones.
 */
#include "store/ReplyState.h"
#include "store/ReplyKind.h"

static_assert(CAppliedReplies::kKinds == kReplyKindCount, "the store tracks every reply kind");

namespace {

// 0 is "no reply" (the state after a reset), never a reply kind.
bool IsTrackedKind(int kind) { return kind > kReplyNone && kind < CAppliedReplies::kKinds; }

}  // namespace

void KxSetReplyState(CDataStore& store, int kind) {
    CLockGuard guard(store.storeLock);
    store.replyState = kind;
    // Also keeps an out-of-range kind from indexing lastOfKind.
    if (!IsTrackedKind(kind)) return;
    CAppliedReplies& applied = store.applied;
    applied.lastOfKind[kind] = ++applied.sequence;
    if (kind == kReplyError) {
        applied.errorCode = store.errorCode;
        applied.errorText = store.errorText;
    }
}

uint64_t KxReplyMark(CDataStore& store) {
    CLockGuard guard(store.storeLock);
    return store.applied.sequence;
}

int KxLatestReplySince(const CDataStore& store, uint64_t mark, std::initializer_list<int> kinds) {
    int latest = 0;
    // Starting at mark shuts out replies applied at or before it. With mark 7, kind 3 last at 9
    // and kind 6 at 8, the answer is 3.
    uint64_t latestSequence = mark;
    for (int kind : kinds) {
        if (!IsTrackedKind(kind)) continue;
        const uint64_t sequence = store.applied.lastOfKind[kind];
        if (sequence > latestSequence) {
            latest = kind;
            latestSequence = sequence;
        }
    }
    return latest;
}
