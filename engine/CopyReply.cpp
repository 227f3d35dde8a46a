#include "engine/ProtocolHandler.h"
#include "requests/RequestTemplates.h"
#include "store/ReplyKind.h"
#include "store/ReplyState.h"

namespace {

// The session reply's identifiers go into the login request; its password
// becomes the account password.
bool CopySession(CAction& action, CDataStore& store) {
    auto* login = KxActionAs<CAction_CreatSession>(action);
    if (login == nullptr) return false;
    login->m_retSessionId = store.session.sessionId;
    login->m_retUserId = store.session.userId;
    store.accountPwd = login->m_password;
    return true;
}

template <class Action>
bool MarkDone(CAction& action, CDataStore&) {
    auto* done = KxActionAs<Action>(action);
    if (done == nullptr) return false;
    done->m_done = 1;
    return true;
}

// A password change counts as made once the account password already is the new one.
bool NewPasswordInPlace(CAction& action, CDataStore& store) {
    auto* change = KxActionAs<CAction_ChangePwd>(action);
    return change != nullptr && store.accountPwd == change->m_newPassword;
}

// What a blocking call of each type takes back from the store. Types not
// listed (logout and password check among them) have nothing to copy.
struct CopyRule {
    int type;
    int successKind;
    // Copies a success into the action; false when the action is not of the
    // class its type code names.
    bool (*copySuccess)(CAction&, CDataStore&);
    // Whether the store already shows the request's effect, whatever the
    // replies were; may be null.
    bool (*alreadyDone)(CAction&, CDataStore&);
};

constexpr CopyRule kCopyRules[] = {
    {1, kReplySession, &CopySession, nullptr},
    {2, kReplySession, &MarkDone<CAction_Verify>, nullptr},
    {3, kReplySession, &MarkDone<CAction_ITSVerify>, nullptr},
    {6, kReplyPassword, &MarkDone<CAction_ChangePwd>, &NewPasswordInPlace},
};

const CopyRule* FindRule(int type) {
    for (const CopyRule& rule : kCopyRules)
        if (rule.type == type) return &rule;
    return nullptr;
}

}  // namespace

int CProtocolHandler::CopyReply(CAction& action, CDataStore& store) {
    const uint64_t mark = KxReplyMark(store);
    return CopyReply(action, store, mark > 0 ? mark - 1 : 0);
}

int CProtocolHandler::CopyReply(CAction& action, CDataStore& store, uint64_t since) {
    try {
        const CopyRule* rule = FindRule(action.GetActionType());
        if (rule == nullptr) return 1;
        CLockGuard guard(store.storeLock);
        // The later of the success and the error, when both came.
        const int latest = KxLatestReplySince(store, since, {rule->successKind, kReplyError});
        const bool done = latest == rule->successKind || (rule->alreadyDone && rule->alreadyDone(action, store));
        if (done) return rule->copySuccess(action, store) ? 0 : 1;
        if (latest != kReplyError) return 1;
        action.m_errorCode = store.applied.errorCode;
        action.m_errorText = store.applied.errorText;
        return 0;
    } catch (...) {
        return 1;  // a host's action class that throws gets nothing copied
    }
}
