#pragma once

#include <cstdint>

#include "kestrix/Actions.h"
#include "kestrix/DataStore.h"
#include "kestrix/Outcome.h"
#include "engine/PagedAnswer.h"
#include "store/StoreRows.h"

// What answers a blocking call, judged from the store. Replies carry no
// reference to the request they answer, so the watch notes what the store
// held before the request went out and reads what came after it:
//   - a new order (add, stop, TTS, OCO, OAO) is answered by the first order
//     images of orders the book did not hold (rows are only ever appended),
//     one per line of its group;
//   - a change or cancel by an image of its own order that changed its row,
//     or that cleared the operating order id it set;
//   - every other action by a reply of the kind its GetReplyCode names; a
//     paged one (positions, fills, history, beginning-of-day) once its last
//     page is in (CPagedAnswer). Some pages and no last page by the time
//     limit read as partial, with the rows received in the text.
// A rejected-order image ends an order call (12), an error reply (1) any call.
// Exact only while no other request is in flight on the engine: the caller
// holds the engine's outcome turn.
class COrderWatch {
public:
    // Notes the store as it is now, before the action's request goes out.
    // storeRows are the store's own rows, which the watch reads until it goes.
    COrderWatch(CAction& action, CDataStore& store, CStoreRows& storeRows);

    // The reply mark noted before the request went out (KxReplyMark).
    uint64_t Since() const { return m_since; }
    // The call's answer is in the store (takes order.lock, then storeLock).
    bool Ended(CDataStore& store);
    // The outcome as the store shows it now: kind, code and text, and the
    // order numbers that answered. With no answer, stopped tells whether the
    // wait ended by a stop or by the time limit.
    void Read(CDataStore& store, bool stopped, KxOutcome& outcome);

private:
    enum Correlation { kByReplyKind, kNewOrder, kExistingOrder };
    struct Verdict {
        bool answered = false;
        bool rejected = false;
        bool error = false;
        bool partial = false;  // a paged reply came, its last page not yet
    };
    Verdict Judge(CDataStore& store);  // under order.lock and storeLock
    // Judge, then for a paged reply whether its last page is in (with no lock
    // held between: the family's lock is taken on its own).
    Verdict JudgeAll(CDataStore& store, CPagedAnswer::CProgress& pages);

    CStoreRows& m_rows;
    Correlation m_how = kByReplyKind;
    int m_replyKind = 0;
    bool m_orderRequest = false;  // a rejected-order image answers it
    CPagedAnswer m_pages;         // noted first, with no other lock held
    int m_legs = 0;
    uint64_t m_since = 0;
    int m_rowsBefore = 0;
    CString m_orderNo;                 // change or cancel: the order
    USER_QX_DATA::orderItem m_before;  // its row before, if the book held it
};
