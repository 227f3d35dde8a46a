#pragma once

#include <string_view>
#include <utility>

#include "kestrix/CString.h"
#include "platform/CStringRep.h"

// What the library's hot paths do with a CString beyond its public members.
struct KxCStringAccess {
    // Exchanges the buffers of a and b; no count is touched (each buffer
    // keeps exactly the owners it had, one of them now the other string).
    static void Swap(CString& a, CString& b) noexcept { std::swap(a.m_rep, b.m_rep); }

    // s = text, with the cases a parser meets most taken here without a
    // call: one character over one character or nothing (neither has a
    // count), and text written over the buffer s alone owns.
    static void Assign(CString& s, std::string_view text) {
        CString::Rep* rep = s.m_rep;
        const size_t length = text.size();
        if (length == 1) {
            if (rep == nullptr || rep->Lasting()) {
                s.m_rep = CString::Rep::OneChar(text[0]);
                return;
            }
        } else if (length > 1 && rep != nullptr && rep->Reusable(length)) {
            rep->WriteOver(text.data(), length);
            return;
        }
        s.Assign(text.data(), length);
    }
};
