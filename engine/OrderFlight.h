#pragma once

#include <cstdint>
#include <mutex>

#include "kestrix/DataStore.h"

// The order requests of one engine in flight, so that DoBlockAction can tell
// whether a rejected order can only be the answer to its own order: replies
// name no request. An order is in flight from the moment its line is handed
// to the connection until the blocking call that sent it ends or, for one
// sent without waiting, until an order image, a rejection or an error reply
// is applied after it. A line the connection refused never went: it is taken
// back as soon as the send says so.
class COrderFlight {
public:
    // An order line is being handed to the connection (any call, see
    // COrderSend): in flight from here, since an answer may come before the
    // send returns. Settled ends the send: went, it stays in flight from mark
    // (the store's KxReplyMark before it went) until answered; refused, it is
    // taken back.
    void Sending();
    void Settled(uint64_t mark, bool went);

    // A blocking call's order: Begin before its line goes out (then sent as
    // any order), End when the call ends, on every way out.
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
    uint64_t m_sends = 0;         // order lines sent so far, less those refused
    int m_sending = 0;            // order lines being handed to a connection now
    uint64_t m_lastSendMark = 0;  // reply mark before the latest one that went; 0: none yet
    bool m_anySent = false;       // an order line went
    int m_awaited = 0;            // blocking calls with an order in flight
};

// One order line's send in the flight, from construction (Sending) to
// destruction (Settled): refused when Refused was called, else it went (also
// when the send ended by an exception: it may have gone). A null flight
// counts nothing.
class COrderSend {
public:
    COrderSend(COrderFlight* flight, uint64_t mark);
    ~COrderSend();
    COrderSend(const COrderSend&) = delete;
    COrderSend& operator=(const COrderSend&) = delete;

    void Refused() { m_went = false; }

private:
    COrderFlight* m_flight;
    uint64_t m_mark;
    bool m_went = true;
};

// Whether type is an order request (calculation, new orders, change, cancel:
// 18 to 29), whose answer may be a rejected-order image.
bool KxIsOrderRequest(int type);
