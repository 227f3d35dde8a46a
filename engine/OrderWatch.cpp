/*
 * Decides whether a blocking call has its answer by comparing the store before the request went
 * out with the store afterwards. The constructor picks how an answer is matched and notes the
 * reply mark, plus the row count or a copy of the order's row where needed. Ended is the test the
 * wait repeats, and Read then turns the store's state into the outcome; both judge through
 * JudgeAll, so they apply the same rules. The watch must be built before the send, or an early
 * answer would count as old state.
 */
#include "engine/OrderWatch.h"

#include <algorithm>
#include <cstring>
#include <iterator>
#include <string_view>

#include "engine/OrderFlight.h"
#include "requests/RequestTemplates.h"
#include "store/OrderBook.h"
#include "store/ReplyKind.h"
#include "store/ReplyState.h"

namespace {

using USER_QX_DATA::orderItem;


// New orders and the number of order lines (legs) each request carries.
struct NewOrderType {
    int type;
    int legs;
};
// Order types 18 and 23 are in neither this table nor the two constants below, so they are judged
// by reply kind, though a rejection still ends them.
constexpr NewOrderType kNewOrderTypes[] = {{19, 1}, {20, 1}, {24, 1}, {25, 1}, {26, 3}, {27, 2}, {28, 3}, {29, 1}};
// Read writes up to legs order numbers into the outcome, so the largest group must fit its array.
static_assert(std::max_element(std::begin(kNewOrderTypes), std::end(kNewOrderTypes), [](auto a, auto b) {
                  return a.legs < b.legs;
              })->legs <= KX_OUTCOME_MAX_ORDERS);

// Requests about an order the book already holds, with the field naming it.
constexpr int kCancelType = 21;
constexpr int kChangeType = 22;


// The members of a row that an answer to a change or cancel moves.
constexpr CString orderItem::*kAnsweredMembers[] = {
    &orderItem::status, &orderItem::quantity, &orderItem::price,     &orderItem::filledQuantity,
    &orderItem::tag33,  &orderItem::tag39,    &orderItem::condition, &orderItem::tag41,
};

bool SameRow(const orderItem& a, const orderItem& b) {
    return std::all_of(std::begin(kAnsweredMembers), std::end(kAnsweredMembers),
                       [&](CString orderItem::*member) { return a.*member == b.*member; });
}

// The pointer leads into the row array itself: use it only while order.lock is held.
const orderItem* FindRow(CStoreRows& storeRows, const CString& orderNo) {
    const int row = KxFindOrderRow(storeRows, orderNo);
    return row < 0 ? nullptr : &storeRows.orderRows.GetAt(row);
}

// Cuts text to size - 1 characters and terminates it: 10 characters into a size of 8 leave 7. A
// size of 0 would wrap around, so size must be at least 1.
void CopyText(char* to, size_t size, std::string_view text) {
    const size_t length = std::min(text.size(), size - 1);
    std::memcpy(to, text.data(), length);
    to[length] = '\0';
}

}  // namespace

COrderWatch::COrderWatch(CAction& action, CDataStore& store, CStoreRows& storeRows)
    : m_rows(storeRows), m_replyKind(action.GetReplyCode()), m_pages(m_replyKind, store, storeRows) {
    const int type = action.GetActionType();
    m_orderRequest = KxIsOrderRequest(type);  // a rejected-order image answers them
    auto newOrder = std::find_if(std::begin(kNewOrderTypes), std::end(kNewOrderTypes),
                                 [type](const NewOrderType& entry) { return entry.type == type; });
    // One hold covers the mark and the book's state, so both describe the same moment.
    CLockGuard orderGuard(store.order.lock);  // order.lock before storeLock
    m_since = KxReplyMark(store);
    if (newOrder != std::end(kNewOrderTypes)) {
        m_how = kNewOrder;
        m_legs = newOrder->legs;
        m_rowsBefore = m_rows.orderRows.GetSize();
        return;
    }
    const CAction_CancelOrder* cancel = type == kCancelType ? KxActionAs<CAction_CancelOrder>(action) : nullptr;
    const CAction_ChangeOrder* change = type == kChangeType ? KxActionAs<CAction_ChangeOrder>(action) : nullptr;
    if (cancel == nullptr && change == nullptr) return;
    m_how = kExistingOrder;
    m_orderNo = cancel != nullptr ? cancel->m_orderId : change->m_orderId;
    // For an order the book lacks, m_before stays empty, and a row appearing later with any
    // compared member filled counts as moved.
    if (const orderItem* row = FindRow(m_rows, m_orderNo)) m_before = *row;
}

COrderWatch::Verdict COrderWatch::Judge(CDataStore& store) {
    const CAppliedReplies& applied = store.applied;
    Verdict verdict;
    // Strictly greater: with a mark of 40, an error numbered 40 is old and 41 is new.
    verdict.error = applied.lastOfKind[kReplyError] > m_since;
    verdict.rejected = m_orderRequest && applied.lastOfKind[kReplyRejectedOrder] > m_since;
    switch (m_how) {
        case kNewOrder:
            // With 5 rows before and 3 legs, the group is answered at 8 rows; 7 is not enough.
            verdict.answered = m_rows.orderRows.GetSize() - m_rowsBefore >= m_legs;
            break;
        case kExistingOrder: {
            const bool imaged = applied.lastOfKind[kReplyOrderImage] > m_since;
            const orderItem* row = FindRow(m_rows, m_orderNo);
            const bool moved = row != nullptr && !SameRow(*row, m_before);
            // The cleared id covers an image that leaves every compared member as it was.
            verdict.answered = imaged && (moved || store.operatingOrdId.IsEmpty());
            break;
        }
        case kByReplyKind:
            verdict.answered = KxLatestReplySince(store, m_since, {m_replyKind}) != 0;
            break;
    }
    return verdict;
}

COrderWatch::Verdict COrderWatch::JudgeAll(CDataStore& store, CPagedAnswer::CProgress& pages) {
    Verdict verdict;
    {
        CLockGuard orderGuard(store.order.lock);
        CLockGuard storeGuard(store.storeLock);
        verdict = Judge(store);
    }
    // A first page already satisfies Judge, so answered is withdrawn here until the last page is
    // in.
    if (m_how == kByReplyKind && verdict.answered && m_pages.Paged()) {
        pages = m_pages.Progress(store);
        verdict.partial = !pages.complete;
        verdict.answered = pages.complete;
    }
    return verdict;
}

bool COrderWatch::Ended(CDataStore& store) {
    CPagedAnswer::CProgress pages;
    const Verdict verdict = JudgeAll(store, pages);
    return verdict.answered || verdict.rejected || verdict.error;
}

void COrderWatch::Read(CDataStore& store, bool stopped, KxOutcome& outcome) {
    CPagedAnswer::CProgress pages;
    const Verdict verdict = JudgeAll(store, pages);
    // Taken only now because JudgeAll takes both locks itself.
    CLockGuard orderGuard(store.order.lock);
    CLockGuard storeGuard(store.storeLock);
    // The order numbers that answered so far, also of a group only partly answered.
    if (m_how == kNewOrder) {
        const int rows = m_rows.orderRows.GetSize();
        // orderCount must come in as 0, since it is both the write index and the limit.
        for (int row = m_rowsBefore; row < rows && outcome.orderCount < m_legs; ++row)
            CopyText(outcome.orderNo[outcome.orderCount++], KX_OUTCOME_ORDER_SIZE,
                     m_rows.orderRows.GetAt(row).orderNo.View());
    } else if (m_how == kExistingOrder && verdict.answered) {
        CopyText(outcome.orderNo[outcome.orderCount++], KX_OUTCOME_ORDER_SIZE, m_orderNo.View());
    }
    // The order of these branches ranks the results: a rejection or error outranks an answer, and
    // an answer that is in outranks a stop.
    if (verdict.rejected) {
        outcome.kind = KX_OUTCOME_REJECTED;
        CopyText(outcome.code, KX_OUTCOME_CODE_SIZE, store.errorder.current.tag39.View());
        CopyText(outcome.text, KX_OUTCOME_TEXT_SIZE, store.errorder.current.tag25.View());
    } else if (verdict.error) {
        outcome.kind = KX_OUTCOME_SERVER_ERROR;
        CopyText(outcome.code, KX_OUTCOME_CODE_SIZE, store.applied.errorCode.View());
        CopyText(outcome.text, KX_OUTCOME_TEXT_SIZE, store.applied.errorText.View());
    } else if (verdict.answered) {
        outcome.kind = KX_OUTCOME_ANSWERED;
    } else if (verdict.partial && !stopped) {
        outcome.kind = KX_OUTCOME_PARTIAL;
        KxPartialText(pages, outcome.text, KX_OUTCOME_TEXT_SIZE);
    } else {
        outcome.kind = stopped ? KX_OUTCOME_STOPPED : KX_OUTCOME_NO_ANSWER;
    }
}
