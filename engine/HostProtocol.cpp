#include "engine/HostProtocol.h"

#include "engine/EngineContext.h"
#include "engine/KestrixInternals.h"
#include "engine/Refusal.h"

namespace {

constexpr int kSsmTypes[] = {1, 2, 4, 5, 6};

}  // namespace

CNetConnection& KxConnectionFor(CKestrix& engine, int type) {
    for (int ssmType : kSsmTypes)
        if (ssmType == type) return CKestrixInternals::Ssm(engine);
    return CKestrixInternals::Its(engine);
}

CString KxComposeRequest(CKestrix& engine, CAction& action, KxRefusalReason* why) {
    KxRefusalReason reason = KX_REFUSAL_NOT_STARTED;
    CString line;
    if (CEngineContextPtr context = g_engineContexts.Find(&engine))
        line = context->protocol.ComposeRequest(action, CKestrixInternals::Data(engine), reason);
    if (line.IsEmpty()) KxRecordRefusal(engine, action.GetActionType(), reason);
    if (why != nullptr) *why = reason;
    return line;
}

int KxCopyReply(CKestrix& engine, CAction& action, uint64_t since) {
    CEngineContextPtr context = g_engineContexts.Find(&engine);
    if (!context) return 1;
    return context->protocol.CopyReply(action, CKestrixInternals::Data(engine), since);
}
