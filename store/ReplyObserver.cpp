/*
 * Keeps the observer as a thread-local pointer it does not own, so it must be cleared on that
 * thread before the observer is destroyed.
 */
#include "store/ReplyObserver.h"

namespace {

thread_local IReplyObserver* t_observer = nullptr;

}  // namespace

void KxSetReplyObserver(IReplyObserver* observer) { t_observer = observer; }

void KxTellOrderImage(const CString& orderNo) {
    if (t_observer != nullptr) t_observer->OrderImage(orderNo);
}

void KxTellErrorReply(const CString& requestKind, const CString& code) {
    if (t_observer != nullptr) t_observer->ErrorReply(requestKind, code);
}
