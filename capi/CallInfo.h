#pragma once

#include <string_view>

#include "kestrix/Outcome.h"
#include "kestrix/kestrix_c.h"

// A blocking call's details as the C layer gathers them before handing them
// to the host, whose kx_call_info may be shorter (an older layout).
class KxCCallInfo {
public:
    // Sets the outcome with the code and text that go with it.
    int Set(int outcome, std::string_view code = {}, std::string_view text = {});
    // Nothing was sent (refused, offline, stopped): the reason is also the
    // thread's last error; refusal is a kx_refusal.
    int Refuse(int outcome, const char* reason, int refusal = KX_REASON_NONE);
    // Takes the engine's outcome of a blocking call: its kind, texts, order
    // numbers, refusal and time. A refusal for a stopped engine reads as stopped.
    int Take(const KxOutcome& outcome);
    // Copies the whole fields that fit in the host's info (its size field
    // says how much; a field cut by it is left as it was); null is ignored.
    void Publish(kx_call_info* host) const;

private:
    kx_call_info m_info{};
};
