/*
 * Turns an action into request text: it finds the action's template row, lets the group writer or
 * the template expansion fill a local buffer, and then records the operating order id in the
 * store. A refusal or an exception returns an empty string with a reason, and the partly filled
 * buffer is dropped.
 */
#include "requests/RequestComposer.h"

#include <string>

#include "requests/RequestId.h"
#include "requests/RequestTemplates.h"

namespace {
// Room for the longest single line; a group grows the buffer once or twice.
constexpr size_t kLineReserve = 256;
}  // namespace

CString KxBuildRequest(CAction& action, CDataStore& store) {
    KxRefusalReason unused = KX_REFUSAL_NONE;
    return KxBuildRequest(action, store, unused);
}

CString KxBuildRequest(CAction& action, CDataStore& store, KxRefusalReason& why) {
    why = KX_REFUSAL_NONE;
    try {
        // The lookup sets why itself when it finds no row.
        const KxRequestTemplate* row = KxFindRequestTemplate(action.GetActionType(), action, &why);
        if (row == nullptr) return CString();

        std::string text;
        text.reserve(kLineReserve);
        if (row->group != nullptr) {
            const CString groupId = KxMakeGroupId();
            if (groupId.IsEmpty()) {
                why = KX_REFUSAL_INTERNAL;
                return CString();
            }
            if (!row->group(action, groupId.View(), text)) {
                why = KX_REFUSAL_UNSAFE_VALUE;
                return CString();
            }
        } else if (!KxExpandTemplate(*row, action, text)) {
            why = KX_REFUSAL_UNSAFE_VALUE;
            return CString();
        }

        // Only a request that is going out moves the operating order id.
        if (row->operatingOrderId != nullptr) {
            // Built before the lock is taken, so the lock covers just the assignment. Cancels and
            // changes yield their own order id, already checked during expansion; new orders yield
            // "0".
            std::string orderId;
            row->operatingOrderId(action, orderId);
            CLockGuard guard(store.storeLock);
            store.operatingOrdId = std::string_view(orderId);
        }
        return CString(std::string_view(text));
    } catch (...) {
        why = KX_REFUSAL_INTERNAL;
        return CString();
    }
}

CString KxMakeGroupId() {
    try {
        return CRequestIdSource::Shared().Make();
    } catch (...) {
        return CString();
    }
}
