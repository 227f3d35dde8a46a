/*
 * Collects order images and error replies while a reload runs, then works out which live orders
 * went unseen. Begin empties the collection, the worker's calls fill it, and End compares it or
 * Abandon discards it. Unconfirmed orders outlast the collecting, so a later image can still
 * remove them.
 */
#include "engine/ReloadWatch.h"

#include <cctype>

#include "platform/LeadingNumber.h"

namespace {

std::string Upper(std::string text) {
    for (char& c : text) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return text;
}

}  // namespace

void CReloadWatch::Begin() {
    std::lock_guard<std::mutex> guard(m_lock);
    StopCollecting();
    m_collecting = true;
    Refresh();
}

int CReloadWatch::End(const std::vector<CString>& liveOrders) {
    std::lock_guard<std::mutex> guard(m_lock);
    m_unconfirmed.clear();
    for (const CString& orderNo : liveOrders) {
        std::string number = orderNo.ToStdString();
        // With live orders A, B and C and images of A and C only, B alone goes in and End answers
        // 1.
        if (m_imaged.count(number) == 0) m_unconfirmed.insert(std::move(number));
    }
    // Must follow the comparison, since it empties m_imaged; its Refresh keeps m_active set while
    // unconfirmed orders remain.
    StopCollecting();
    return static_cast<int>(m_unconfirmed.size());
}

void CReloadWatch::Abandon() {
    std::lock_guard<std::mutex> guard(m_lock);
    StopCollecting();
}

void CReloadWatch::StopCollecting() {
    m_collecting = false;
    m_imaged.clear();
    m_errors.clear();
    Refresh();
}

int CReloadWatch::ErrorCodeFor(const char* requestKind) {
    std::lock_guard<std::mutex> guard(m_lock);
    for (const CErrorSeen& seen : m_errors)
        if (seen.requestKind == requestKind) return seen.code;
    return -1;
}

std::unordered_set<std::string> CReloadWatch::Unconfirmed() {
    std::lock_guard<std::mutex> guard(m_lock);
    return m_unconfirmed;
}

void CReloadWatch::Clear() {
    std::lock_guard<std::mutex> guard(m_lock);
    m_unconfirmed.clear();
    Refresh();
}

void CReloadWatch::OrderImage(const CString& orderNo) {
    if (!m_active.load(std::memory_order_acquire)) return;  // the usual case: no lock taken
    std::lock_guard<std::mutex> guard(m_lock);
    std::string number = orderNo.ToStdString();
    m_unconfirmed.erase(number);
    if (m_collecting) m_imaged.insert(std::move(number));
    Refresh();
}

void CReloadWatch::ErrorReply(const CString& requestKind, const CString& code) {
    if (!m_active.load(std::memory_order_acquire)) return;
    std::lock_guard<std::mutex> guard(m_lock);
    // Unconfirmed orders alone also keep m_active set, so errors that come with no reload running
    // are dropped here.
    if (!m_collecting) return;
    m_errors.push_back({Upper(requestKind.ToStdString()), KxLeadingInt(code.View())});
}
