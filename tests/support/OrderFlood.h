#pragma once

#include <map>
#include <string>

#include "kestrix/CString.h"
#include "kestrix/Kestrix.h"

namespace kxtest {

// Order images as a server pushes them: image seq of a flood carries order
// number "N<seq % orders>" and quantity seq, so the last image of each order
// is known and a lost or repeated image shows in the book.
class OrderFlood {
public:
    explicit OrderFlood(int orders) : m_orders(orders) {}

    // Images first .. first+count-1 as one item, each message ended by CR LF.
    CString Item(int first, int count) const;
    // One image.
    static std::string Image(const std::string& orderNo, int quantity);

    // What the book must hold after images 0 .. sent-1: order number -> quantity.
    std::map<std::string, std::string> Book(int sent) const;

private:
    int m_orders;
};

// The order book the engine holds: order number -> quantity (empty when GetOrder gives 0).
std::map<std::string, std::string> EngineBook(CKestrix& engine);

// The order change counter after n changes from a reset: 1 .. 32001, then 1 again.
int ChangeIdAfter(long long n);

}  // namespace kxtest
