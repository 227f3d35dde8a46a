#pragma once

#include <cstdint>
#include <mutex>

#include "kestrix/DataStore.h"

// The order requests of one engine in flight, so that DoBlockAction can tell
// whether a rejected order can only be the answer to its own order: replies
// name no request. An order is in flight from the moment its line goes out
// until the blocking call that sent it ends or, for one sent without waiting,
// until an order image or a rejection is applied after it.
class COrderFlight {
public:
    // An order line is about to go out (any call); mark: the store's
    // KxReplyMark before it goes.
    void Sent(uint64_t mark);

    // A blocking call's order: Begin before its line goes out (then Sent as
    // for any order), End when the call ends, on every way out.
    struct CTicket {
        uint64_t sendsBefore = 0;
        bool aloneAtSend = false;  // no other order of the engine was in flight
    };
    // Reads the store's applied replies (takes storeLock).
    CTicket Begin(CDataStore& store);
    // Whether the ticket's order stayed the only one: alone when it went
    // and no other order went out after it. Ends the ticket's flight.
    bool End(const CTicket& ticket);

private:
    std::mutex m_lock;            // a leaf: guards the members below
    uint64_t m_sends = 0;         // order lines sent so far
    uint64_t m_lastSendMark = 0;  // reply mark before the latest one went; 0: none yet
    bool m_anySent = false;
    int m_awaited = 0;  // blocking calls with an order in flight
};

// Whether type is an order request (calculation, new orders, change, cancel:
// 18 to 29), whose answer may be a rejected-order image.
bool KxIsOrderRequest(int type);
