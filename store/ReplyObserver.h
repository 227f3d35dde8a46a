#pragma once

#include "kestrix/CString.h"

// What a thread that applies replies tells its observer, one message at a
// time: the order number of every order image applied to the book, and the
// request kind (tag 9) and code of every error reply. Per item is not enough:
// one item may hold several messages, and the store keeps only the last
// error. The observer is the applying thread's own (the engine's worker sets
// it for as long as it runs); with none set nothing is told. It is called
// with the store's locks held, so it takes only leaf locks of its own.
class IReplyObserver {
public:
    virtual void OrderImage(const CString& orderNo) = 0;
    virtual void ErrorReply(const CString& requestKind, const CString& code) = 0;

protected:
    ~IReplyObserver() = default;
};

// This thread's observer (null: none).
void KxSetReplyObserver(IReplyObserver* observer);

// Told by the parsers as they apply a message.
void KxTellOrderImage(const CString& orderNo);
void KxTellErrorReply(const CString& requestKind, const CString& code);
