#include "capi/CallInfo.h"

#include <algorithm>
#include <cstring>

#include "capi/LastError.h"
#include "kestrix/Kestrix.h"

namespace {

template <size_t N>
void CopyText(char (&to)[N], std::string_view text) {
    const size_t length = std::min(text.size(), N - 1);
    if (length != 0) std::memcpy(to, text.data(), length);  // an empty view may hold no pointer at all
    to[length] = '\0';
}

}  // namespace

int KxCCallInfo::Set(int outcome, std::string_view code, std::string_view text) {
    m_info.outcome = outcome;
    CopyText(m_info.code, code);
    CopyText(m_info.text, text);
    return outcome;
}

int KxCCallInfo::Refuse(int outcome, const char* reason) {
    KxCFail(outcome == KX_OFFLINE ? KX_E_OFFLINE : outcome == KX_STOPPED ? KX_E_STOPPED : KX_E_REFUSED, reason);
    return Set(outcome, {}, reason);
}

void KxCCallInfo::AddOrder(std::string_view orderNo) {
    if (m_info.order_count >= KX_MAX_ORDERS) return;
    CopyText(m_info.orders[m_info.order_count++], orderNo);
}

void KxCCallInfo::Publish(kx_call_info* host) const {
    if (host == nullptr || host->size <= sizeof host->size) return;
    const uint32_t size = host->size;
    const size_t shared = std::min<size_t>(size, sizeof m_info);
    std::memcpy(reinterpret_cast<char*>(host) + sizeof size, reinterpret_cast<const char*>(&m_info) + sizeof size,
                shared - sizeof size);
}

std::set<std::string> KxCOrderNumbers(CKestrix& engine) {
    USER_QX_DATA::order book;
    std::set<std::string> numbers;
    if (engine.GetOrder(book))
        for (const USER_QX_DATA::orderItem& row : book.rows) numbers.insert(row.orderNo.ToStdString());
    return numbers;
}
