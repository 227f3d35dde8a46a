/*
 * Runs the C interface's blocking calls and login against the engine and turns each way they can
 * end into one outcome recorded in a KxCCallInfo. Checks that need no network come first, so a
 * call that cannot succeed is refused with a specific reason before anything is sent. A handle's
 * started flag is read before the work and, where a wait can be cut short, again after it, to tell
 * a stopped engine from an unreachable server. The caller must keep the engine and action handles
 * alive for the whole call.
 */
#include "capi/BlockingCall.h"

#include <chrono>
#include <string>

#include "capi/ValueRules.h"
#include "engine/EngineContext.h"
#include "engine/EventHook.h"
#include "engine/HostProtocol.h"
#include "engine/KestrixInternals.h"
#include "engine/LoginCall.h"
#include "engine/ReplyWait.h"

namespace {

constexpr const char* kNotStarted = "the engine is not started";
constexpr const char* kNoRequest =
    "no request can be made from the action's fields: a required field is empty, or a value cannot travel in a "
    "request line";
constexpr const char* kNotOnline = "the SSM or ITS server is not online";

// A port a socket can name; a larger one would reach another port.
bool KxCPortInRange(int port) { return port >= 1 && port <= 65535; }

// A request the engine would send but that cannot be an order: refused with
// the field it lacks. KX_OK when every required field is set.
int RefuseMissing(kx_action& action, KxCCallInfo& info) {
    // Only the first gap is reported. With an empty side the text begins "field 'side' is empty",
    // and the return value is KX_REFUSED, as Refuse hands back the outcome it was given.
    const KxCField* missing = KxCMissingField(*action.type, *action.action);
    if (missing == nullptr) return KX_OK;
    std::string reason = "field '";
    reason += missing->name;
    reason += "' is empty: a new order needs its contract, side and quantity";
    return info.Refuse(KX_REFUSED, reason.c_str(), KX_REASON_MISSING_VALUE);
}

}  // namespace

// The line is composed before the servers are checked, so a request that cannot be made reads as
// refused even when offline. On KX_OFFLINE the line is already filled; only KX_OK means that it
// may be sent.
int KxCComposeToSend(kx_engine& handle, kx_action& action, KxCCallInfo& info, CString& line) {
    if (!handle.started.load()) return info.Refuse(KX_STOPPED, kNotStarted, KX_REASON_NOT_STARTED);
    if (RefuseMissing(action, info) != KX_OK) return KX_REFUSED;
    KxRefusalReason why = KX_REFUSAL_NONE;
    line = KxComposeRequest(handle.engine, *action.action, &why);
    // An empty line is the sign that composing failed, and why then carries the engine's reason.
    // It passes as a kx_refusal unchanged because the values of both sets are equal.
    if (line.IsEmpty()) return info.Refuse(KX_REFUSED, kNoRequest, why);
    if (!CKestrixInternals::SsmAndItsOnline(handle.engine)) return info.Refuse(KX_OFFLINE, kNotOnline);
    return KX_OK;
}

int KxCBlockingCall(kx_engine& handle, kx_action& action, KxCCallInfo& info) {
    // The engine answers a call before its Start as offline; the C interface says why.
    if (!handle.started.load()) return info.Refuse(KX_STOPPED, kNotStarted, KX_REASON_NOT_STARTED);
    if (RefuseMissing(action, info) != KX_OK) return KX_REFUSED;
    KxOutcome outcome;
    handle.engine.DoBlockActionOutcome(*action.action, outcome);
    // Stopped or destroyed while it waited for its turn: nothing was sent.
    if (outcome.kind == KX_OUTCOME_OFFLINE && !handle.started.load()) outcome.kind = KX_OUTCOME_STOPPED;
    // A kind changed to stopped above is recorded as an outcome only, while offline would also set
    // the thread's last error.
    return info.Take(outcome);
}

// Checks the arguments, runs the login to its deadline, then works out from the action, the
// counters and the connections why no session came.
int KxCLoginCall(kx_engine& handle, const kx_login& login, KxCCallInfo& info) {
    if (!handle.started.load()) return info.Refuse(KX_STOPPED, kNotStarted, KX_REASON_NOT_STARTED);
    // The hook holds the engine's worker: no answer could come.
    if (KxRefusedInsideHook("kx_engine_login", &handle.engine)) return info.Refuse(KX_REFUSED, KxLastRefusal(), KX_REASON_BUSY);
    if (login.ssm_host == nullptr || login.its_host == nullptr || login.user == nullptr || login.user[0] == '\0')
        return info.Refuse(KX_REFUSED, "a server host or the user is missing", KX_REASON_MISSING_VALUE);
    // A null password is read as an empty one, so both get the same refusal below.
    const char* password = login.password != nullptr ? login.password : "";
    // No login request can be made without it: refused before anything connects.
    if (password[0] == '\0')
        return info.Refuse(KX_REFUSED, "field 'password' is empty: a login needs its user and password",
                           KX_REASON_MISSING_VALUE);
    // The curr server is optional: without a host, or with port 0, its port is not checked. A host
    // with port 70000 is refused.
    const bool currUsed = login.curr_host != nullptr && login.curr_host[0] != '\0' && login.curr_port != 0;
    if (!KxCPortInRange(login.ssm_port) || !KxCPortInRange(login.its_port) ||
        (currUsed && !KxCPortInRange(login.curr_port)))
        return info.Refuse(KX_REFUSED, "a server port is outside 1-65535", KX_REASON_UNSAFE_VALUE);
    if (KxCCheckValue("user", login.user) != KX_OK || KxCCheckValue("password", password) != KX_OK)
        return info.Refuse(KX_REFUSED, "the user or password holds a '|', CR or LF, or is too long",
                           KX_REASON_UNSAFE_VALUE);
    // The counters are read before the login so that only a failure during it changes them; an
    // older one must not explain this result.
    const CEngineContextPtr context = g_engineContexts.Find(&handle.engine);
    const uint64_t cipherFailures = context ? context->cipherFailures.load() : 0;
    const uint64_t tooLong = context ? context->ssmMessagesTooLong.load() : 0;
    CAction_CreatSession action;
    action.m_userId = login.user;
    action.m_password = password;
    const char* currHost = login.curr_host != nullptr ? login.curr_host : "";
    // The exact time limit from the call's start; CKestrix::Login keeps its 3.5 s slice.
    const auto deadline = KxDeadlineFrom(handle.engine, std::chrono::steady_clock::now());
    const int answered = KxLoginUntil(handle.engine, action,
                                      CLoginTarget{login.ssm_host, login.ssm_port, login.its_host, login.its_port,
                                                   currHost, login.curr_port},
                                      deadline, deadline);
    // The password is dropped from the action before any of the returns below.
    action.m_password.Empty();
    // An answer alone is not a login: only a session id makes it one. Otherwise the server's own
    // code and text are passed on.
    if (answered == 1) {
        if (!action.m_retSessionId.IsEmpty()) return info.Set(KX_ANSWERED);
        return info.Set(KX_SERVER_ERROR, action.m_errorCode.View(), action.m_errorText.View());
    }
    // The order of these tests matters. A stop also takes the servers offline, and so does a
    // failed handshake, so the more specific causes are tested before the general one.
    if (!handle.started.load()) return info.Set(KX_STOPPED, {}, "the engine was stopped during the login");
    if (context && context->cipherFailures.load() != cipherFailures)
        return info.Refuse(KX_OFFLINE,
                           "the cipher session with the SSM or ITS server failed: its certificate was refused or the "
                           "handshake failed");
    if (!CKestrixInternals::SsmAndItsOnline(handle.engine))
        return info.Refuse(KX_OFFLINE, "the SSM or ITS server could not be reached in time");
    // Reached only with both servers online; a changed counter tells an answer that was too long
    // from silence.
    if (context && context->ssmMessagesTooLong.load() != tooLong)
        return info.Set(KX_NO_ANSWER, {},
                        "the SSM server's answer to the login is longer than the engine reads as one message "
                        "(1 MiB): it was not read");
    return info.Set(KX_NO_ANSWER, {}, "no answer to the login within the time limit");
}
