#pragma once

#include <cstddef>
#include <string>
#include <string_view>

#include "kestrix/CString.h"

// Cuts the bytes of a plain-mode connection into complete messages, each
// ended by CR LF. A receive can end anywhere inside a message: the incomplete
// tail is kept and joins the next receive.
class CPlainFramer {
public:
    // A tail that grows past this many bytes without CR LF is given up as it is.
    static constexpr size_t kTailLimit = 1024 * 1024;

    enum Outcome {
        kNothing,   // no message completed; the bytes wait in the tail
        kComplete,  // item holds every message this receive completed
        kOverflow,  // the tail passed kTailLimit: item holds it with CR LF appended
    };

    // Takes the bytes of one receive. Whatever it completes goes into item as
    // one piece (messages in order, each with its CR LF).
    Outcome Push(std::string_view bytes, CString& item);

    // Gives up the incomplete tail (the peer has closed): item holds it with
    // CR LF appended. False when there is no tail.
    bool Flush(CString& item);

    size_t TailSize() const { return m_tail.size(); }

private:
    std::string m_tail;
};
