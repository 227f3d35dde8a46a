#pragma once

#include <atomic>
#include <mutex>
#include <string>
#include <unordered_set>
#include <vector>

#include "kestrix/CString.h"

// What the worker applied while a reload runs, and the orders the last
// reload could not confirm. The worker's parser notes tell it of every order
// image and every error reply as they are applied, message by message, so
// the reload can tell which query an error answered (the store keeps only
// the last error, and only until the next item) and which of the book's live
// orders the server still reports.
//
// An order is unconfirmed when, after a reload, the book holds it as live
// but the server listed it neither working nor finished; any later image of
// it confirms it again. The record of the order itself never changes.
//
// m_lock is a leaf: the worker calls in with the store's locks held.
class CReloadWatch final {
public:
    // Starts collecting for a reload: what was collected before is dropped.
    void Begin();
    // Ends collecting. liveOrders are the book's live orders after the
    // reload settled it; those of them no image confirmed become the
    // unconfirmed set. Answers its size.
    int End(const std::vector<CString>& liveOrders);
    // Ends collecting without judging (the reload did not finish).
    void Abandon();

    // The error code of the first error reply to requestKind (tag 9, upper
    // case) applied since Begin, or -1 when none was.
    int ErrorCodeFor(const char* requestKind);

    // The orders the last reload left unconfirmed and no image has confirmed since.
    std::unordered_set<std::string> Unconfirmed();
    // Forgets them (a new book: Start).
    void Clear();

    // Told through the worker's parser notes as each message is applied.
    void OrderImage(const CString& orderNo);
    void ErrorReply(const CString& requestKind, const CString& code);

private:
    struct CErrorSeen {
        std::string requestKind;  // upper case
        int code;
    };
    void StopCollecting();  // m_lock held
    // m_collecting or m_unconfirmed not empty: the worker skips the lock when neither.
    void Refresh() { m_active.store(m_collecting || !m_unconfirmed.empty(), std::memory_order_release); }

    std::atomic<bool> m_active{false};  // written under m_lock
    std::mutex m_lock;
    bool m_collecting = false;                   // m_lock
    std::unordered_set<std::string> m_imaged;    // m_lock: order numbers imaged since Begin
    std::vector<CErrorSeen> m_errors;            // m_lock: errors since Begin, oldest first
    std::unordered_set<std::string> m_unconfirmed;  // m_lock
};
