/*
 * Gives host threads request composing and reply copying through an engine's context, and picks
 * the connection by request type. The overloads without a context look it up and forward, so the
 * null check sits in one place for each operation.
 */
#include "engine/HostProtocol.h"

#include "engine/EngineContext.h"
#include "engine/KestrixInternals.h"
#include "engine/Refusal.h"

namespace {

constexpr int kSsmTypes[] = {1, 2, 4, 5, 6};

}  // namespace

bool KxSendsToSsm(int type) {
    for (int ssmType : kSsmTypes)
        if (ssmType == type) return true;
    return false;
}

CNetConnection& KxConnectionFor(CKestrix& engine, int type) {
    return KxSendsToSsm(type) ? CKestrixInternals::Ssm(engine) : CKestrixInternals::Its(engine);
}

CString KxComposeRequest(CKestrix& engine, CAction& action, KxRefusalReason* why) {
    // The pointer Find returns lives until this full expression ends, so the context outlasts the
    // inner call.
    return KxComposeRequest(engine, g_engineContexts.Find(&engine).get(), action, why);
}

CString KxComposeRequest(CKestrix& engine, CEngineContext* context, CAction& action, KxRefusalReason* why) {
    // Stays the reason when there is no context. An empty line is what marks a refusal: why is
    // written on success too.
    KxRefusalReason reason = KX_REFUSAL_NOT_STARTED;
    CString line;
    if (context != nullptr) line = context->protocol.ComposeRequest(action, CKestrixInternals::Data(engine), reason);
    if (line.IsEmpty()) KxRecordRefusal(engine, action.GetActionType(), reason);
    if (why != nullptr) *why = reason;
    return line;
}

int KxCopyReply(CKestrix& engine, CAction& action, uint64_t since) {
    return KxCopyReply(engine, g_engineContexts.Find(&engine).get(), action, since);
}

int KxCopyReply(CKestrix& engine, CEngineContext* context, CAction& action, uint64_t since) {
    if (context == nullptr) return 1;
    return context->protocol.CopyReply(action, CKestrixInternals::Data(engine), since);
}
