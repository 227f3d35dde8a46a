/*
 * Takes what the parsers report and forwards it, keeps it for host threads or posts it as an
 * event. The rejection and its mark share m_lock, while the drop counts are separate atomics, so
 * reading a count never waits for the lock. Failed posts are swallowed here and do not reach the
 * parser.
 */
#include "engine/ParserNotes.h"

#include <cstdio>

#include "engine/EventHook.h"
#include "engine/LiveRefresh.h"
#include "engine/ReloadWatch.h"
#include "kestrix/Events.h"

namespace {

// Indexed by KxPagedFamily, so the order must follow that enum.
const char* const kFamilyNames[kPagedFamilies] = {"position", "fill", "history", "beginning-of-day"};

}  // namespace

void CParserNotes::OrderImage(const CString& orderNo) { m_reloadWatch.OrderImage(orderNo); }

bool CParserNotes::WantsFills() const { return m_liveRefresh.Enabled(); }

void CParserNotes::OrderFilled(const CString& account) { m_liveRefresh.FillSeen(account); }

void CParserNotes::ErrorReply(const CString& requestKind, const CString& code) {
    m_reloadWatch.ErrorReply(requestKind, code);
    m_liveRefresh.ErrorReply(requestKind);
}

void CParserNotes::RejectionApplied(const USER_QX_DATA::errorderItem& own, uint64_t mark) {
    // Values and mark change under one hold, so LatestRejection cannot pair one rejection's values
    // with another's mark.
    std::lock_guard<std::mutex> guard(m_lock);
    m_rejection = own;
    m_rejectionMark = mark;
}

void CParserNotes::PageApplied(KxPagedFamily family, int dropped, bool last) {
    // Stored for every page and ahead of the post, so Dropped is current even mid-reply or when
    // posting fails. Pages reporting 0, 2 and 5 dropped, the third being last, give one event with
    // count 5.
    m_dropped[family].store(dropped);
    if (!last || dropped == 0) return;
    try {
        char text[128];
        std::snprintf(text, sizeof text,
                      "a paged %s reply was cut at the row cap: %d rows dropped; it counts as complete",
                      kFamilyNames[family], dropped);
        KxEvent event{};
        event.kind = kKxEventStoreCapReached;
        event.count = dropped;
        m_events.Post(event, text);
    } catch (...) {
        // Out of memory: the count is still in GetStoreState.
    }
}

void CParserNotes::CapReached(const char* line) {
    try {
        KxEvent event{};
        event.kind = kKxEventStoreCapReached;
        m_events.Post(event, line);
    } catch (...) {
        // Out of memory: the cap is still logged and in GetStoreState.
    }
}

uint64_t CParserNotes::LatestRejection(USER_QX_DATA::errorderItem& own) {
    std::lock_guard<std::mutex> guard(m_lock);
    own = m_rejection;
    return m_rejectionMark;
}

void CParserNotes::Reset() {
    {
        std::lock_guard<std::mutex> guard(m_lock);
        m_rejection = USER_QX_DATA::errorderItem();
        m_rejectionMark = 0;
    }
    // Cleared after m_lock is released, so a concurrent reader can find the rejection gone while
    // old counts remain.
    for (std::atomic<int>& dropped : m_dropped) dropped.store(0);
}
