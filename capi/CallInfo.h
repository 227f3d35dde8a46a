#pragma once

#include <set>
#include <string>
#include <string_view>

#include "kestrix/kestrix_c.h"

// A blocking call's details as the C layer gathers them before handing them
// to the host, whose kx_call_info may be shorter (an older layout).
class KxCCallInfo {
public:
    // Sets the outcome with the code and text that go with it.
    int Set(int outcome, std::string_view code = {}, std::string_view text = {});
    // A refusal or an offline engine: the reason is also the thread's last error.
    int Refuse(int outcome, const char* reason);
    void AddOrder(std::string_view orderNo);
    // Copies what fits in the host's info (its size field says how much); null is ignored.
    void Publish(kx_call_info* host) const;

private:
    kx_call_info m_info{};
};

// The numbers of the orders in an engine's book.
std::set<std::string> KxCOrderNumbers(class CKestrix& engine);
