/*
 * Gives C hosts the engine's event hook, reconnect policy and live refresh. Each entry point first
 * holds the engine with a KxCEngineUse, returns its failure if that is refused, and then works
 * inside KxCGuard. The host's hook never goes to the engine itself: it is kept in the handle under
 * hookLock, while the engine gets Relay with the handle as its context. Relay copies the hook out
 * for each event, so a hook can be replaced or removed without changing what the engine calls.
 */
#include <iterator>

#include "capi/Handles.h"
#include "capi/LastError.h"
#include "capi/SizedStruct.h"
#include "capi/ValueRules.h"
#include "engine/Reconnector.h"
#include "kestrix/Events.h"

// The engine's events and reconnect policy in this interface's types. Event
// kinds and reasons travel by value, so a kind the engine adds later reaches
// the host without a change here.

namespace {

// kx_reconnect_policy's fields after its size, and the end of its first published layout.
constexpr size_t kPolicyFieldEnds[] = {
    KXC_FIELD_END(kx_reconnect_policy, enabled),        KXC_FIELD_END(kx_reconnect_policy, initial_backoff_ms),
    KXC_FIELD_END(kx_reconnect_policy, max_backoff_ms), KXC_FIELD_END(kx_reconnect_policy, jitter_percent),
    KXC_FIELD_END(kx_reconnect_policy, max_attempts),   KXC_FIELD_END(kx_reconnect_policy, account),
};
// Stays at the end of account when later fields are appended, so that the smallest size accepted
// does not grow with the struct.
constexpr size_t kFirstPolicySize = KXC_FIELD_END(kx_reconnect_policy, account);
// A field appended to the struct moves sizeof past the last listed end and stops the build until
// it is listed.
static_assert(kPolicyFieldEnds[std::size(kPolicyFieldEnds) - 1] == sizeof(kx_reconnect_policy),
              "a kx_reconnect_policy field is not listed");

// The kinds and reasons this interface names are the engine's own numbers.
constexpr int kSameValue[][2] = {
    {KX_EVENT_ORDERS, kKxEventOrders},
    {KX_EVENT_POSITIONS, kKxEventPositions},
    {KX_EVENT_FILLS, kKxEventFills},
    {KX_EVENT_ACCOUNT, kKxEventAccount},
    {KX_EVENT_SESSION, kKxEventSession},
    {KX_EVENT_ERROR, kKxEventError},
    {KX_EVENT_HISTORY, kKxEventHistory},
    {KX_EVENT_BOD_DATA, kKxEventBodData},
    {KX_EVENT_KICK_OUT, kKxEventKickOut},
    {KX_EVENT_OTHER, kKxEventOther},
    {KX_EVENT_CONNECTION, kKxEventConnection},
    {KX_EVENT_RECONNECTING, kKxEventReconnecting},
    {KX_EVENT_RECONCILED, kKxEventReconciled},
    {KX_EVENT_UNKNOWN_UNTIL_RECONCILED, kKxEventUnknownUntilReconciled},
    {KX_EVENT_RECONNECT_STOPPED, kKxEventReconnectStopped},
    {KX_EVENT_LOG_FAILURE, kKxEventLogFailure},
    {KX_EVENT_STORE_CAP_REACHED, kKxEventStoreCapReached},
    {KX_EVENT_SEND_STALLED, kKxEventSendStalled},
    {KX_EVENT_MESSAGE_TOO_LONG, kKxEventMessageTooLong},
    {KX_EVENT_REASON_NONE, kKxReasonNone},
    {KX_EVENT_REASON_CLOSED_BY_SERVER, kKxReasonClosedByServer},
    {KX_EVENT_REASON_RESET, kKxReasonReset},
    {KX_EVENT_REASON_CIPHER_FAILURE, kKxReasonCipherFailure},
    {KX_EVENT_REASON_STOPPED, kKxReasonStopped},
    {KX_EVENT_REASON_CONNECT_FAILED, kKxReasonConnectFailed},
    {KX_EVENT_REASON_KICKED_OUT, kKxReasonKickedOut},
    {KX_EVENT_REASON_POLICY_OFF, kKxReasonPolicyOff},
    {KX_EVENT_REASON_ATTEMPTS_USED, kKxReasonAttemptsUsed},
    {KX_EVENT_REASON_NO_CREDENTIALS, kKxReasonNoCredentials},
};

// Runs at compile time only. Relay passes kind and reason on as bare numbers, so a pair that
// drifted apart would tell the host of a different event.
constexpr bool AllSame() {
    for (const auto& pair : kSameValue)
        if (pair[0] != pair[1]) return false;
    return true;
}
static_assert(AllSame(), "a kx_event_kind or kx_event_reason value differs from the engine's");
static_assert(KX_DISCONNECTED == 3 && KX_SERVER_CURR == 3, "connection numbers differ from the engine's");

// What the engine calls: hands the event on to the host's hook of the moment.
void Relay(const KxEvent* event, void* context) {
    kx_engine& handle = *static_cast<kx_engine*>(context);
    KxCHook current;
    {
        // Hook and context are copied together, so a replacement on another thread cannot pair one
        // host's hook with another's context.
        std::lock_guard<std::mutex> guard(handle.hookLock);
        current = handle.hook;
    }
    // A null hook is the normal state after the host removed its own: the relay stays registered
    // and drops the event here.
    if (current.hook == nullptr || event == nullptr) return;
    kx_event out{};
    out.size = sizeof out;
    out.kind = event->kind;
    out.connection = event->connection;
    out.state = event->state;
    out.reason = event->reason;
    out.count = event->count;
    out.attempt = event->attempt;
    out.delay_ms = event->delayMs;
    out.text = event->text != nullptr ? event->text : "";
    // out lives on this stack and text is passed on uncopied, so a hook that needs either after it
    // returns must copy it.
    current.hook(&out, current.context);
}

}  // namespace

extern "C" {

KX_C_API int KX_CALL kx_engine_set_event_hook(kx_engine* engine, kx_event_hook hook, void* context) {
    const KxCEngineUse use(engine);
    if (!use) return use.Fail();
    return KxCGuard(KX_E_FAILED, [&] {
        bool registered;
        {
            // This block ends before SetEventHook is called. That call waits for a running Relay,
            // and Relay needs hookLock, so holding the lock across it would deadlock.
            std::lock_guard<std::mutex> guard(engine->hookLock);
            engine->hook = KxCHook{hook, context};
            // The old value is kept for the test below. A null hook on a fresh engine registers
            // nothing; a null hook after a real one finds registered true and still goes through
            // SetEventHook for its wait.
            registered = engine->hookRegistered;
            engine->hookRegistered = registered || hook != nullptr;
        }
        // Once the relay is registered it stays, and a removed hook leaves it
        // with nothing to call. Registering it again waits for a call under
        // way, so the hook just replaced is never called after this returns.
        if (registered || hook != nullptr) engine->engine.SetEventHook(&Relay, engine);
        return static_cast<int>(KX_OK);
    });
}

KX_C_API int KX_CALL kx_engine_set_reconnect_policy(kx_engine* engine, const kx_reconnect_policy* policy) {
    const KxCEngineUse use(engine);
    if (!use) return use.Fail();
    if (policy == nullptr) return KxCFail(KX_E_ARGUMENT, "null policy");
    kx_reconnect_policy host{};
    if (!KxCReadSized(*policy, kPolicyFieldEnds, kFirstPolicySize, host))
        return KxCFail(KX_E_ARGUMENT, "the policy's size field is below the first kx_reconnect_policy's size");
    return KxCGuard(KX_E_FAILED, [&] {
        // With enabled 0 this stays all zero: the host's other fields are ignored, and bad values
        // in them are not refused. Any other enabled value, 7 for instance, becomes 1.
        KxReconnectPolicy taken{};
        if (host.enabled != 0) {
            taken.enabled = 1;
            taken.initialBackoffMs = host.initial_backoff_ms;
            taken.maxBackoffMs = host.max_backoff_ms;
            taken.jitterPercent = host.jitter_percent;
            taken.maxAttempts = host.max_attempts;
            taken.account = host.account;
            if (const char* error = KxReconnectPolicyError(taken)) return KxCFail(KX_E_BAD_VALUE, error);
            if (host.account == nullptr || host.account[0] == '\0')
                return KxCFail(KX_E_BAD_VALUE, "the account whose book is reloaded is missing");
            // Whatever code the check gives, the host gets KX_E_BAD_VALUE. The cast keeps all
            // returns of the lambda at int, which its deduced type needs.
            if (KxCCheckValue("account", host.account) != KX_OK) return static_cast<int>(KX_E_BAD_VALUE);
        }
        // Only 1 means accepted. The reason comes from a static call, not from this engine object,
        // so it is read straight after the refusal.
        if (engine->engine.SetReconnectPolicy(taken) != 1) return KxCFail(KX_E_FAILED, CKestrix::GetRefusalReason());
        return static_cast<int>(KX_OK);
    });
}

KX_C_API int KX_CALL kx_engine_set_live_refresh(kx_engine* engine, int on) {
    const KxCEngineUse use(engine);
    if (!use) return use.Fail();
    return KxCGuard(KX_E_FAILED, [&] {
        if (engine->engine.SetLiveRefresh(on != 0) != 1) return KxCFail(KX_E_FAILED, CKestrix::GetRefusalReason());
        return static_cast<int>(KX_OK);
    });
}

}  // extern "C"
