#include "transport/CipherCallbacks.h"

#include "cipher/SessionCipher.h"
#include "kestrix/NetConnection.h"
#include "transport/ConnectionOwner.h"
#include "transport/NetThread.h"
#include "transport/TrafficLog.h"

namespace {

// The receive thread now pushing bytes into a session: the messages the push
// completes belong to its owner and connection id, which it was handed when it
// started (a later Setup on a host thread never races with it).
thread_local CNetThreadHandle* t_receiving = nullptr;

}  // namespace

// On the receive thread (handshake answers, alerts) the bytes go to its own
// handle's queue, without the connection's m_threadLock: that lock is taken
// before the session's, which is held here. Host threads come through
// SendBytes, holding m_threadLock already.
void OnCipherSend(const char* bytes, int count, void* context) {
    if (context == nullptr || count <= 0) return;
    auto* net = static_cast<CNetConnection*>(context);
    CNetThreadHandle* h = t_receiving;
    if (h != nullptr && &h->net == net)
        KxQueueSend(*h, bytes, static_cast<size_t>(count));
    else
        net->SendBytes(bytes, static_cast<size_t>(count));
}

void OnCipherMessage(const char* text, int /*length*/, void* context) {
    if (context == nullptr || text == nullptr || text[0] == '\0') return;
    const auto* net = static_cast<const CNetConnection*>(context);
    CString item(text);
    item += "\r\n";
    // Queued once its record has its place in the log, as in plain mode.
    struct Target {
        IConnectionOwner* owner;
        int id;
        const CString& item;
    };
    auto queue = [](void* context) {
        auto* t = static_cast<Target*>(context);
        if (t->owner != nullptr) t->owner->QueueReceived(t->id, t->item);
    };
    const CNetThreadHandle* h = t_receiving;
    if (h != nullptr && &h->net == net) {
        Target target{h->owner.get(), h->id, item};
        LogTrafficThenTo(target.owner, h->sender, item.View(), queue, &target);
        return;
    }
    // Completed outside the connection's receive thread (never in practice):
    // the owner is looked up for this one message.
    CConnectionOwnerPtr owner = KxFindConnectionOwner(net->m_SI.engine);
    Target target{owner.get(), net->m_SI.id, item};
    LogTrafficThenTo(target.owner, net->m_SI.engine, item.View(), queue, &target);
}

void PushReceivedToCipher(CNetThreadHandle& h, int count) {
    struct Receiving {
        explicit Receiving(CNetThreadHandle* now) : earlier(t_receiving) { t_receiving = now; }
        ~Receiving() { t_receiving = earlier; }
        CNetThreadHandle* earlier;
    } receiving(&h);
    h.buffer[static_cast<size_t>(count)] = '\0';
    PushIncomingMsg(h.session, h.buffer.data(), count);
}
