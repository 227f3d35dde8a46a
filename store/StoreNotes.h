#pragma once

#include <cstdint>

#include "kestrix/CString.h"
#include "kestrix/Records.h"

// The paged families whose rows the store caps.
enum KxPagedFamily {
    kPagedPositions = 0,
    kPagedFills = 1,
    kPagedHistory = 2,
    kPagedBodPositions = 3,
    kPagedFamilies = 4
};

// What the parsers on a worker thread tell the engine beside the store,
// for what the store itself does not keep: told on the worker thread, one
// message at a time (one item may hold several, and the store keeps only the
// last error). Every note but ErrorReply is told with the lock of the family
// concerned held, ErrorReply with no store lock held; either way a listener
// takes only leaf locks of its own. The parsers find the listener beside the
// rows they write (CStoreRows::notes).
class IStoreNotes {
public:
    // An order image was applied to the book (a replaced row kept its number).
    virtual void OrderImage(const CString& orderNo) = 0;
    // Whether OrderFilled is listened for now: the parser reads an image's
    // filled quantity only then.
    virtual bool WantsFills() const = 0;
    // That image showed the order filled further than the book had it (a
    // new order: filled at all); account is its tag 501.
    virtual void OrderFilled(const CString& account) = 0;
    // An error reply was applied: its request kind (tag 9) and code. No
    // store lock is held.
    virtual void ErrorReply(const CString& requestKind, const CString& code) = 0;
    // A rejected-order image was applied (storeLock held): the values that
    // message carried itself (a tag it lacked: empty, where the store's
    // errorder.current keeps an earlier rejection's value) and the store's
    // reply mark once it was applied.
    virtual void RejectionApplied(const USER_QX_DATA::errorderItem& own, uint64_t mark) = 0;
    // A page of a paged reply of family was applied: rows of that reply
    // dropped so far for want of room (0 on a first page that fit); last:
    // it was the last page of a reply cut at the cap, told once a reply.
    // Told only when the count changed or a cut reply ended: of a reply that
    // fits, at most its first page's 0.
    virtual void PageApplied(KxPagedFamily family, int dropped, bool last) = 0;
    // A table reached its cap (KxNoteRoom): the line that was logged.
    virtual void CapReached(const char* line) = 0;

protected:
    ~IStoreNotes() = default;
};
