#include "engine/ComposeOnline.h"

#include "engine/HostProtocol.h"
#include "engine/KestrixInternals.h"
#include "kestrix/Kestrix.h"
#include "platform/ConnectionState.h"

namespace {

// An account query may need the curr server as well (m_useCurr).
constexpr int kAccountQueryType = 7;

}  // namespace

// SSM is asked first; both must be online whichever one the request uses,
// and curr too for an account query when the engine uses it.
bool KxCanBeAnsweredNow(CKestrix& engine, int type, KxCurrCheck curr) {
    if (!CKestrixInternals::SsmAndItsOnline(engine)) return false;
    return curr == KxCurrCheck::kNone || type != kAccountQueryType || engine.m_useCurr != 1 ||
           CKestrixInternals::Curr(engine).GetStatu() == kNetOnline;
}

CString KxComposeWhileOnline(CKestrix& engine, CEngineContext* context, CAction& action, KxRefusalReason* why,
                             bool* offline, KxCurrCheck curr) {
    if (offline != nullptr) *offline = false;
    CString line = KxComposeRequest(engine, context, action, why);
    if (line.IsEmpty()) return line;
    if (!KxCanBeAnsweredNow(engine, action.GetActionType(), curr)) {
        CKestrixInternals::Data(engine).netStatus = kNetOffline;
        if (offline != nullptr) *offline = true;
        return CString();
    }
    return line;
}
