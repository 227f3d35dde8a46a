#pragma once

#include "kestrix/Records.h"
#include "parsing/ReplyParser.h"

// The "image" messages that are not account images: order images, rejected
// orders and order calculation answers, told apart by the second token.
// Order values not in an order image are empty; the values of the other two
// kinds carry over from the previous message of their kind. Apply applies an
// accepted order image once: an image that replaces a row hands its values
// to the row and orderValues holds the row's former ones afterwards (their
// buffers are written over by the next order image).
class COrderImageParser : public CReplyParser {
public:
    enum Kind { kNone = 0, kCalculation = 1, kOrder = 2, kRejected = 4 };

    CString GetName() override { return "image|ORD"; }
    int Parse(const CString& message) override;
    int Apply(CDataStore& store, CStoreRows& storeRows) override;

    int kind = kNone;                           // kind recognised by the last accepted Parse
    USER_QX_DATA::commission calculation;       // the ten calculation values; its id is not used
    USER_QX_DATA::orderItem orderValues;        // the order image being parsed (see above once applied)
    USER_QX_DATA::errorderItem rejectedValues;  // the rejected order being parsed
    USER_QX_DATA::errorderItem rejectedOwn;     // its values as its own message carried them, the rest empty

private:
    void ApplyOrder(CDataStore& store, CStoreRows& storeRows);
    void ApplyCalculation(CDataStore& store);
    void ApplyRejected(CDataStore& store, CStoreRows& storeRows);

    bool m_orderCapLogged = false;  // the order book's cap was reached and logged
    bool m_orderTaken = false;      // the last order image's values went to a row by exchange
};
