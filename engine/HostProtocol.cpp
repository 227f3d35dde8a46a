#include "engine/HostProtocol.h"

#include "engine/EngineContext.h"
#include "engine/KestrixInternals.h"

CString KxComposeRequest(CKestrix& engine, CAction& action) {
    CEngineContextPtr context = g_engineContexts.Find(&engine);
    if (!context) return CString();
    return context->protocol.ComposeRequest(action, CKestrixInternals::Data(engine));
}

int KxCopyReply(CKestrix& engine, CAction& action, uint64_t since) {
    CEngineContextPtr context = g_engineContexts.Find(&engine);
    if (!context) return 1;
    return context->protocol.CopyReply(action, CKestrixInternals::Data(engine), since);
}
