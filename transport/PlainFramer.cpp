#include "transport/PlainFramer.h"

namespace {

constexpr std::string_view kLineEnd = "\r\n";

void AppendView(CString& to, std::string_view bytes) { to.Append(bytes.data(), static_cast<int>(bytes.size())); }

}  // namespace

CPlainFramer::Outcome CPlainFramer::Push(std::string_view bytes, CString& item) {
    item.Empty();
    if (bytes.empty()) return kNothing;

    // Only the new bytes are searched: the tail holds no CR LF of its own, and
    // the one way a terminator can straddle the join is a tail ending in CR.
    size_t cut = bytes.rfind(kLineEnd);
    if (cut != std::string_view::npos) {
        cut += kLineEnd.size();
    } else if (!m_tail.empty() && m_tail.back() == '\r' && bytes.front() == '\n') {
        cut = 1;
    }

    if (cut == std::string_view::npos) {
        m_tail.append(bytes);
        if (m_tail.size() <= kTailLimit) return kNothing;
        AppendView(item, m_tail);
        AppendView(item, kLineEnd);
        m_tail.clear();
        return kOverflow;
    }

    AppendView(item, m_tail);
    AppendView(item, bytes.substr(0, cut));
    m_tail.assign(bytes.substr(cut));
    return kComplete;
}

bool CPlainFramer::Flush(CString& item) {
    item.Empty();
    if (m_tail.empty()) return false;
    AppendView(item, m_tail);
    AppendView(item, kLineEnd);
    m_tail.clear();
    return true;
}
