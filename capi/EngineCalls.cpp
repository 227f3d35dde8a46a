#include <chrono>
#include <iterator>
#include <memory>
#include <thread>

#include "capi/BlockingCall.h"
#include "capi/LastError.h"
#include "capi/SizedStruct.h"
#include "engine/EventHook.h"
#include "engine/HostProtocol.h"
#include "engine/KestrixInternals.h"

namespace {

// kx_login's fields after its size, and the end of its first published layout.
constexpr size_t kLoginFieldEnds[] = {
    KXC_FIELD_END(kx_login, ssm_host),  KXC_FIELD_END(kx_login, ssm_port), KXC_FIELD_END(kx_login, its_host),
    KXC_FIELD_END(kx_login, its_port),  KXC_FIELD_END(kx_login, curr_host), KXC_FIELD_END(kx_login, curr_port),
    KXC_FIELD_END(kx_login, user),      KXC_FIELD_END(kx_login, password),
};
constexpr size_t kFirstLoginSize = KXC_FIELD_END(kx_login, password);
static_assert(kLoginFieldEnds[std::size(kLoginFieldEnds) - 1] == sizeof(kx_login), "a kx_login field is not listed");

// Until every call still inside the engine left it: they end soon, as the
// engine's stop ends their waits.
void WaitForCallsToLeave(const kx_engine& handle) {
    while (handle.callsInside.load() != 0) std::this_thread::sleep_for(std::chrono::milliseconds(1));
}

}  // namespace

extern "C" {

KX_C_API kx_engine* KX_CALL kx_engine_create(void) {
    return KxCGuard<kx_engine*>(nullptr, [] {
        auto engine = std::make_unique<kx_engine>();
        KxCEnterEngine(engine.get());
        return engine.release();
    });
}

KX_C_API void KX_CALL kx_engine_destroy(kx_engine* engine) {
    if (engine == nullptr) return;
    KxCGuard(0, [&] {
        // Calls that come now are refused as stopped; those inside end as stopped.
        if (!KxCCloseEngine(engine)) return KxCNotLive(engine, "engine");  // destroyed twice, or never made
        engine->started.store(false);
        engine->engine.StopNet();  // blocking waits give up, queued calls find the engine stopped
        if (!KxInsideHook()) engine->engine.Stop();
        KxCLeaveEngine(engine);  // from here on a call is refused as a handle that is not live
        WaitForCallsToLeave(*engine);
        delete engine;  // the engine's destructor stops its worker, or cuts it off when this is its hook
        return 0;
    });
}

KX_C_API int KX_CALL kx_engine_start(kx_engine* engine, int mode) {
    const KxCEngineUse use(engine);
    if (!use) return use.Fail();
    if (mode != KX_MODE_PLAIN && mode != KX_MODE_CIPHER) return KxCFail(KX_E_ARGUMENT, "mode is neither plain nor cipher");
    return KxCGuard(KX_E_FAILED, [&] {
        if (engine->engine.Start(mode) != 1) return KxCFail(KX_E_FAILED, "the engine did not start");
        engine->started.store(true);
        return static_cast<int>(KX_OK);
    });
}

KX_C_API int KX_CALL kx_engine_stop(kx_engine* engine) {
    const KxCEngineUse use(engine);
    if (!use) return use.Fail();
    return KxCGuard(KX_E_FAILED, [&] {
        // From inside the hook the engine refuses to stop: the engine stays started.
        if (KxRefusedInsideHook("kx_engine_stop", &engine->engine)) return KxCFail(KX_E_FAILED, KxLastRefusal());
        engine->started.store(false);  // first: a wait that ends now reports the stop
        engine->engine.StopNet();
        engine->engine.Stop();
        return static_cast<int>(KX_OK);
    });
}

KX_C_API int KX_CALL kx_engine_set_time_limit(kx_engine* engine, int milliseconds) {
    const KxCEngineUse use(engine);
    if (!use) return use.Fail();
    if (milliseconds < 1) return KxCFail(KX_E_ARGUMENT, "a time limit is 1 millisecond or more");
    engine->engine.SetTimeOut(milliseconds);
    return KX_OK;
}

KX_C_API int KX_CALL kx_engine_server_status(kx_engine* engine, int server) {
    const KxCEngineUse use(engine);
    if (!use) return use.Fail();
    switch (server) {
        case KX_SERVER_SSM:
            return engine->engine.GetSSMStatu();
        case KX_SERVER_ITS:
            return engine->engine.GetITSStatu();
        case KX_SERVER_CURR:
            return CKestrixInternals::Curr(engine->engine).GetStatu();
        default:
            return KxCFail(KX_E_ARGUMENT, "no such server");
    }
}

KX_C_API int KX_CALL kx_engine_login(kx_engine* engine, const kx_login* login, kx_call_info* info) {
    KxCCallInfo details;
    int outcome = KX_REFUSED;
    const KxCEngineUse use(engine);
    if (!use) {
        outcome = details.Refuse(use.Outcome(), use.Reason(),
                                 use.Outcome() == KX_STOPPED ? KX_REASON_NOT_STARTED : KX_REASON_MISSING_VALUE);
    } else if (login == nullptr) {
        outcome = details.Refuse(KX_REFUSED, "null login", KX_REASON_MISSING_VALUE);
    } else if (kx_login taken{}; !KxCReadSized(*login, kLoginFieldEnds, kFirstLoginSize, taken)) {
        outcome = details.Refuse(KX_REFUSED, "the login's size field is below the first kx_login's size",
                                 KX_REASON_WRONG_CLASS);
    } else {
        outcome = KxCGuard(static_cast<int>(KX_REFUSED), [&] { return KxCLoginCall(*engine, taken, details); });
    }
    details.Publish(info);
    return outcome;
}

KX_C_API int KX_CALL kx_engine_logout(kx_engine* engine) {
    const KxCEngineUse use(engine);
    if (!use) return use.Fail();
    return KxCGuard(KX_E_FAILED, [&] {
        if (!engine->started.load()) return KxCFail(KX_E_STOPPED, "the engine is not started");
        USER_QX_DATA::session session;
        engine->engine.GetSession(session);
        if (session.userId.IsEmpty()) return KxCFail(KX_E_REFUSED, "no session to log out of");
        CAction_TerminateSession action;
        action.m_sessionId = session.sessionId;
        action.m_userId = session.userId;
        if (engine->engine.LogOut(action) != 1) return KxCFail(KX_E_REFUSED, "no logout request could be made");
        return static_cast<int>(KX_OK);
    });
}

KX_C_API int KX_CALL kx_engine_call(kx_engine* engine, kx_action* action, kx_call_info* info) {
    KxCCallInfo details;
    int outcome = KX_REFUSED;
    const KxCEngineUse use(engine);
    if (!use)
        outcome = details.Refuse(use.Outcome(), use.Reason(),
                                 use.Outcome() == KX_STOPPED ? KX_REASON_NOT_STARTED : KX_REASON_MISSING_VALUE);
    else if (!KxCLive(action))
        outcome = details.Refuse(KX_REFUSED, action == nullptr ? "null action" : "not a live action (freed already)",
                                 KX_REASON_MISSING_VALUE);
    else
        outcome = KxCGuard(static_cast<int>(KX_REFUSED),
                           [&] { return KxCBlockingCall(*engine, *action, details); });
    details.Publish(info);
    return outcome;
}

KX_C_API int KX_CALL kx_engine_send(kx_engine* engine, kx_action* action) {
    const KxCEngineUse use(engine);
    if (!use) return use.Fail();
    if (!KxCLive(action)) return KxCNotLive(action, "action");
    return KxCGuard(KX_E_FAILED, [&] {
        KxCCallInfo details;
        CString line;
        switch (KxCComposeToSend(*engine, *action, details, line)) {
            case KX_OK:
                break;
            case KX_STOPPED:
                return static_cast<int>(KX_E_STOPPED);
            case KX_OFFLINE:
                return static_cast<int>(KX_E_OFFLINE);
            default:
                return static_cast<int>(KX_E_REFUSED);
        }
        // Sent as composed: composing again would take another group identifier.
        if (KxSendComposed(engine->engine, *action->action, line) == 1) return static_cast<int>(KX_OK);
        // The account query also needs the curr server when the engine says so.
        return KxCFail(KX_E_OFFLINE, "a server the request needs is not online");
    });
}

KX_C_API int KX_CALL kx_engine_data_id(kx_engine* engine) {
    const KxCEngineUse use(engine);
    if (!use) return use.Fail();
    return engine->engine.GetDataId();
}

}  // extern "C"
