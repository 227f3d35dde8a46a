#pragma once

#include <atomic>
#include <cstdint>
#include <mutex>

#include "kestrix/Records.h"
#include "store/StoreNotes.h"

class CEventHookSlot;
class CLiveRefresh;
class CReloadWatch;

// What an engine's worker learns from its parsers beside the store: the
// latest rejected order as its own message carried it, and how many rows of
// the latest reply of each paged family were dropped at the row cap. Written
// on the worker; read by host threads. Order images and error replies go on
// to the engine's reload watch, fills and error replies to its live refresh;
// a table reaching its cap becomes an event.
class CParserNotes final : public IStoreNotes {
public:
    CParserNotes(CEventHookSlot& events, CReloadWatch& reloadWatch, CLiveRefresh& liveRefresh)
        : m_events(events), m_reloadWatch(reloadWatch), m_liveRefresh(liveRefresh) {}
    CParserNotes(const CParserNotes&) = delete;
    CParserNotes& operator=(const CParserNotes&) = delete;

    void OrderImage(const CString& orderNo) override;
    bool WantsFills() const override;
    void OrderFilled(const CString& account) override;
    void ErrorReply(const CString& requestKind, const CString& code) override;
    void RejectionApplied(const USER_QX_DATA::errorderItem& own, uint64_t mark) override;
    // A cut reply's last page (told once a reply) also posts
    // kKxEventStoreCapReached, count the rows dropped.
    void PageApplied(KxPagedFamily family, int dropped, bool last) override;
    // Posts kKxEventStoreCapReached with the line, delivered with the item's own events.
    void CapReached(const char* line) override;

    // The latest rejection's own values and its reply mark (0: none yet).
    uint64_t LatestRejection(USER_QX_DATA::errorderItem& own);
    // Rows dropped of the latest reply of family.
    int Dropped(KxPagedFamily family) const { return m_dropped[family].load(); }
    // InitData: nothing dropped, no rejection seen.
    void Reset();

private:
    CEventHookSlot& m_events;
    CReloadWatch& m_reloadWatch;
    CLiveRefresh& m_liveRefresh;
    std::mutex m_lock;                       // a leaf: guards the two below
    USER_QX_DATA::errorderItem m_rejection;  // m_lock
    uint64_t m_rejectionMark = 0;            // m_lock
    std::atomic<int> m_dropped[kPagedFamilies] = {};
};
