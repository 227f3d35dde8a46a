#include "capi/BlockingCall.h"

#include <algorithm>
#include <iterator>

#include "capi/ValueRules.h"
#include "engine/HostProtocol.h"
#include "engine/KestrixInternals.h"
#include "store/ReplyState.h"

namespace {

constexpr int kErrorKind = 1;
constexpr int kRejectedOrderKind = 12;

// Types whose request places new orders.
constexpr int kNewOrderTypes[] = {KX_ACTION_ADD_ORDER,     KX_ACTION_ADD_ORDER_41,  KX_ACTION_ADD_TTS_ORDER,
                                  KX_ACTION_ADD_STOP_ORDER, KX_ACTION_ADD_OAO_ORDER, KX_ACTION_ADD_OCO_ORDER,
                                  KX_ACTION_ADD_OAO_STOP_ORDER, KX_ACTION_ADD_STOP_ORDER_2};

bool PlacesOrders(int type) {
    return std::find(std::begin(kNewOrderTypes), std::end(kNewOrderTypes), type) != std::end(kNewOrderTypes);
}

constexpr const char* kNotStarted = "the engine is not started";
constexpr const char* kNoRequest =
    "no request can be made from the action's fields: a required field is empty, or a value cannot travel in a "
    "request line";
constexpr const char* kNotOnline = "the SSM or ITS server is not online";

// How the replies applied after since answer a request expecting kind code.
int Judge(CDataStore& store, int code, uint64_t since, KxCCallInfo& info) {
    CLockGuard guard(store.storeLock);
    switch (KxLatestReplySince(store, since, {code, kErrorKind, kRejectedOrderKind})) {
        case 0:
            return info.Set(KX_NO_ANSWER, {}, "no answer within the time limit");
        case kErrorKind:
            return info.Set(KX_SERVER_ERROR, store.applied.errorCode.View(), store.applied.errorText.View());
        case kRejectedOrderKind:
            return info.Set(KX_REJECTED, store.errorder.current.tag39.View(), store.errorder.current.tag25.View());
        default:
            return info.Set(KX_ANSWERED);
    }
}

}  // namespace

int KxCReadyToSend(kx_engine& handle, CAction& action, KxCCallInfo& info) {
    if (!handle.started.load()) return info.Refuse(KX_STOPPED, kNotStarted);
    if (KxComposeRequest(handle.engine, action).IsEmpty()) return info.Refuse(KX_REFUSED, kNoRequest);
    if (!CKestrixInternals::SsmAndItsOnline(handle.engine)) return info.Refuse(KX_OFFLINE, kNotOnline);
    return KX_OK;
}

int KxCBlockingCall(kx_engine& handle, CAction& action, KxCCallInfo& info) {
    if (const int refused = KxCReadyToSend(handle, action, info); refused != KX_OK) return refused;
    CKestrix& engine = handle.engine;
    const bool placesOrders = PlacesOrders(action.GetActionType());
    std::set<std::string> before;
    if (placesOrders) before = KxCOrderNumbers(engine);
    const uint64_t since = KxReplyMark(CKestrixInternals::Data(engine));
    engine.DoBlockAction(action);  // its 0/1 says only whether something was copied into the action
    const int outcome = Judge(CKestrixInternals::Data(engine), action.GetReplyCode(), since, info);
    if (outcome == KX_NO_ANSWER && !handle.started.load())
        return info.Set(KX_STOPPED, {}, "the engine was stopped during the wait");
    if (outcome == KX_ANSWERED && placesOrders)
        for (const std::string& number : KxCOrderNumbers(engine))
            if (before.count(number) == 0) info.AddOrder(number);
    return outcome;
}

int KxCLoginCall(kx_engine& handle, const kx_login& login, KxCCallInfo& info) {
    if (!handle.started.load()) return info.Refuse(KX_STOPPED, kNotStarted);
    if (login.ssm_host == nullptr || login.its_host == nullptr || login.user == nullptr || login.user[0] == '\0')
        return info.Refuse(KX_REFUSED, "a server host or the user is missing");
    const char* password = login.password != nullptr ? login.password : "";
    if (KxCCheckValue("user", login.user) != KX_OK || KxCCheckValue("password", password) != KX_OK)
        return info.Set(KX_REFUSED, {}, "the user or password holds a '|', CR or LF, or is too long");
    CAction_CreatSession action;
    action.m_userId = login.user;
    action.m_password = password;
    const char* currHost = login.curr_host != nullptr ? login.curr_host : "";
    const int answered = handle.engine.Login(action, login.ssm_host, login.ssm_port, login.its_host, login.its_port,
                                             currHost, login.curr_port);
    action.m_password.Empty();
    if (answered == 1) {
        if (!action.m_retSessionId.IsEmpty()) return info.Set(KX_ANSWERED);
        return info.Set(KX_SERVER_ERROR, action.m_errorCode.View(), action.m_errorText.View());
    }
    if (!handle.started.load()) return info.Set(KX_STOPPED, {}, "the engine was stopped during the login");
    if (!CKestrixInternals::SsmAndItsOnline(handle.engine))
        return info.Refuse(KX_OFFLINE, "the SSM or ITS server could not be reached in time");
    return info.Set(KX_NO_ANSWER, {}, "no answer to the login within the time limit");
}
